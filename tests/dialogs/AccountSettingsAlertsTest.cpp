// The account-settings dialog over a plug-in's page, and the alerts dialog
// with its alert-settings dialog: what OK keeps, what Cancel drops, the
// vibration code, the enable rules and the preview of a selected event.

#include "DialogsTestSupport.h"
#include "PrefsTestSupport.h"

#include "CYolPath.h"
#include "CYolWMUI_AccountSettingsDlg.h"
#include "CYolWMUI_AlertsDlg.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlListView.h"
#include "TestSupport.h"
#include "WindowSystem/WindowFocus.h"

using namespace dialogs_test;
using UI::CYolWMUI_BigDlg;

namespace {

// A private message that the owner window handles while the modal dialog's loop is running.
constexpr UINT kAnswer = WM_USER + 79;

class AccountSettingsDialog : public DialogTest {
protected:
    // The owner answers the dialog from inside its loop: types into the
    // plug-in's page and presses the key.
    void AnswerWith(const char16_t* typed, CYolWMUI_BigDlg::TSoftKey key)
    {
        // Only kAnswer is handled; any other message gets no result from this handler.
        rec.handler = [typed, key](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (msg != kAnswer)
                return std::nullopt;
            // By the time the message arrives, the dialog is the active window.
            const HWND dialog = GetActiveWindow();
            if (typed) {
                const HWND edit = FindEdit(dialog);
                EXPECT_NE(edit, nullptr);
                SetWindowTextString(edit, CYolString(typed));
                // The gallery snapshot is taken only when text was typed, after it went into the
                // edit.
                SaveGallery(dialog, "account_settings");
            }
            SoftKey(dialog, key);
            return 0;
        };
        // The message is posted rather than sent, so it is handled only once the dialog's own loop
        // is pumping messages.
        PostMessage(parent, kAnswer, 0, 0);
    }
    static HWND FindEdit(HWND dialog)
    {
        // The edit sits inside a child window, so each child is searched for control 1056 and the
        // first match is used.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (HWND edit = GetDlgItem(child, 1056))
                return edit;
        return nullptr;
    }

    RecordingPrefsHost host;
};

TEST_F(AccountSettingsDialog, OkSavesThePluginsPageAndStoresTheAccountList)
{
    // The plug-in gives a page; OK keeps the typed login and records account 5 as accepted.
    host.manager.givesPage = true;
    AnswerWith(u"carol@example.org", CYolWMUI_BigDlg::ELeft);
    EXPECT_TRUE(UI::CYolWMUI_AccountSettingsDlg::Run(5, parent, host));
    EXPECT_EQ(host.manager.pageLogin, "carol@example.org");
    EXPECT_EQ(host.accepted, std::vector<unsigned int>{5});
}

TEST_F(AccountSettingsDialog, CancelKeepsThePageAndStoresNothing)
{
    host.manager.givesPage = true;
    AnswerWith(u"carol@example.org", CYolWMUI_BigDlg::ERight);
    EXPECT_FALSE(UI::CYolWMUI_AccountSettingsDlg::Run(5, parent, host));
    // Cancel leaves the page's login at the value it held before the typing.
    EXPECT_EQ(host.manager.pageLogin, "typed@example.org");
    EXPECT_TRUE(host.accepted.empty());
}

TEST_F(AccountSettingsDialog, APluginWithoutPagesStillHasTheAccountListStored)
{
    // With no page, Run still returns true and account 5 is still accepted.
    EXPECT_TRUE(UI::CYolWMUI_AccountSettingsDlg::Run(5, parent, host));
    EXPECT_EQ(host.accepted, std::vector<unsigned int>{5});
}

class AlertsDialog : public DialogTest, public TempFolder {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Points the application directory at the temporary folder; TearDown clears it again.
        CYolPath::SetAppDir(W(Root()));
        Alert::SetDefaultAlertSettings(settings);
        // Gives the first event vibration 0x9, unlike the default, so the caller's copy can be
        // told apart from a default reload.
        settings[0].vibra = 0x9;
    }
    void TearDown() override
    {
        CYolPath::SetAppDir(CYolString());
        DialogTest::TearDown();
    }
    static HWND List(HWND dialog) { return GetDlgItem(dialog, UI::CYolWMUI_AlertsDlg::kListId); }

    CYolArray<Alert::TYolWMAlertSettings> settings;
    RecordingPrefsHost host;
};

TEST_F(AlertsDialog, ListsTheSevenEventsAndPlaysTheOneSelected)
{
    Scripted<UI::CYolWMUI_AlertsDlg> dialog(settings, W("missing pack"), host);
    dialog.script = [&](auto& d) {
        ASSERT_EQ(ListView_GetItemCount(List(d)), 7);
        char16_t text[64] = {};
        ListView_GetItemText(List(d), 0, 0, text, 64);
        EXPECT_EQ(CYolString(text).ToUtf8(), "Incoming message");
        ListView_GetItemText(List(d), 6, 0, text, 64);
        EXPECT_EQ(CYolString(text).ToUtf8(), "File transfer complete");
        EXPECT_EQ(GetFocus(), List(d));
        EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ERight), "Menu");
        SaveGallery(d, "alerts");
        // Previews are cleared, so only the key presses count: down then up gives two, and the
        // second is event 0 with its 0x9.
        host.previews.clear();
        Key(VK_DOWN);
        Key(VK_UP);
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
    };
    EXPECT_EQ(dialog.DoModal(parent), 1);
    ASSERT_EQ(host.previews.size(), 2u);
    EXPECT_EQ(host.previews[1], 0x9u);
}

TEST_F(AlertsDialog, DefaultReloadsTheDialogsCopyAndCancelDropsIt)
{
    // Runs once ending with Cancel and once ending with the left soft key, each after Default.
    for (const auto command : {UI::CYolWMUI_AlertsDlg::ECancel, UI::CYolWMUI_AlertsDlg::EChange}) {
        Scripted<UI::CYolWMUI_AlertsDlg> dialog(settings, W("missing pack"), host);
        dialog.script = [&](auto& d) {
            d.OnMenuCommand(UI::CYolWMUI_AlertsDlg::EDefault);
            EXPECT_EQ(d.Settings()[0].vibra, 0xFu);
            if (command == UI::CYolWMUI_AlertsDlg::ECancel)
                d.OnMenuCommand(command);
            else
                SoftKey(d, CYolWMUI_BigDlg::ELeft);
        };
        const bool ok = command != UI::CYolWMUI_AlertsDlg::ECancel;
        // DoModal returns 1 for OK and 2 for Cancel.
        EXPECT_EQ(dialog.DoModal(parent), ok ? 1 : 2);
        // The caller's own array is never touched by the dialog.
        EXPECT_EQ(settings[0].vibra, 0x9u);
        CYolArray<Alert::TYolWMAlertSettings> defaults;
        Alert::SetDefaultAlertSettings(defaults);
        EXPECT_EQ(dialog.Settings()[0].vibra, defaults[0].vibra);
    }
}

TEST_F(AlertsDialog, AlertSettingsReadTheVibrationCodeAndFollowTheirSwitches)
{
    struct Case {
        const char16_t* typed;
        unsigned int vibra;
        const char* shownAgain;
    };
    // The first digit typed is the lowest bit: 1010 gives 1 + 4 = 0x5 and is shown back as 101;
    // 1101 gives 1 + 2 + 8 = 0xB.
    const Case cases[] = {{u"1010", 0x5, "101"}, {u"0000", 0, "0"}, {u"1101", 0xB, "1101"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CYolString(c.typed).ToUtf8());
        Alert::TYolWMAlertSettings record;
        record.on = true;
        record.soundOn = true;
        record.sound = W("/sounds/in.wav");
        record.vibra = 0x3;
        host.chosenFile = "/sounds/other.wav";
        Scripted<UI::CYolWMUI_AlertsDlg::CAlertSetsDlg> dialog(record, host);
        dialog.script = [&](auto& d) {
            // The 0x3 in the record opens as 11.
            EXPECT_EQ(Text(d, 1185), "11");
            EXPECT_EQ(Text(d, 1182), "/sounds/in.wav");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1182)));
            // Clicking 1019 puts host.chosenFile into field 1182.
            SendMessage(d, WM_COMMAND, MAKEWPARAM(1019, BN_CLICKED), 0);
            EXPECT_EQ(Text(d, 1182), "/sounds/other.wav");
            SendMessage(GetDlgItem(d, 1180), BM_SETCHECK, BST_UNCHECKED, 0);
            // Unchecking 1180 disables the sound path and its button but not the vibration code.
            SendMessage(d, WM_COMMAND, MAKEWPARAM(1180, BN_CLICKED), 0);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1182)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1019)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1185)));
            SendMessage(GetDlgItem(d, 1178), BM_SETCHECK, BST_UNCHECKED, 0);
            // Unchecking 1178 also disables the vibration code and the 1180 switch.
            SendMessage(d, WM_COMMAND, MAKEWPARAM(1178, BN_CLICKED), 0);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1185)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1180)));
            if (c.vibra == 0x5)
                SaveGallery(d, "alert_settings");
            UI::SetDlgItemString(d, 1185, CYolString(c.typed));
            SoftKey(d, CYolWMUI_BigDlg::ELeft);
        };
        EXPECT_EQ(dialog.DoModal(parent), 1);
        // OK writes the switches, the chosen file and the typed code back into the caller's
        // record.
        EXPECT_FALSE(record.on);
        EXPECT_FALSE(record.soundOn);
        EXPECT_EQ(record.sound.ToUtf8(), "/sounds/other.wav");
        EXPECT_EQ(record.vibra, c.vibra);
        EXPECT_EQ(Alert::FlagsToString(record.vibra).ToUtf8(), c.shownAgain);
    }
}

} // namespace
