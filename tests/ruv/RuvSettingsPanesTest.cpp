// The OSCAR account-settings pages inside the program's settings dialog:
// what they show of the stored settings, what an accepted dialog stores,
// the login's normal form, the password digest and the refusals.

#include "RuvPanesSupport.h"
#include "SecretFieldSupport.h"

#include "CMD5.h"
#include "Controls/ControlButton.h"
#include "WindowSystem/WindowFocus.h"
// This program draws text: the sanitizers are told about the font libraries.
#include "TextDrawingSuppressions.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using RuvPeers::LiveRuvAccount;
using UI::CYolWMUI_BigDlg;
using XmppTest::U;
namespace E = Protocols::AccountEvent;

using RuvPanesTest::Page;
using RuvPanesTest::SetText;
using RuvPanesTest::SettingsDialog;
using RuvPanesTest::Text;

// Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Tab indexes in the order the dialog shows its pages.
enum : int { kAccountPage = 0, kConnectionPage = 1, kAdditionalPage = 2 };

class RuvSettingsPanes : public RuvPanesTest::AccountPagesTest {
protected:
    // Runs the settings dialog with the script acting while it is open, and returns the dialog's
    // end code; the tests expect 1 when the left soft key accepts.
    std::intptr_t Open(const std::function<void(SettingsDialog&)>& script) {
        dialogs_test::Scripted<SettingsDialog> dialog(a);
        dialog.script = [&](auto& d) { script(d); };
        return dialog.Run(windows.Parent());
    }
    // What the account reads at its next reload.
    CRuvSettings StoredSettings() {
        // Reads through a new store rather than through the dialog, so the check sees only what
        // reached the protocols manager.
        CRuvSettings read;
        CRuvSettingsStore(&a.manager, LiveRuvAccount::kAccountId).Load(read);
        return read;
    }
    // A stored account string as UTF-8, read straight from the manager.
    std::string Value(const char* key) {
        CYolString value;
        a.manager.GetAccountString(LiveRuvAccount::kAccountId, U(key), value, false);
        return value.ToUtf8();
    }
};

TEST_F(RuvSettingsPanes, ThePagesShowTheStoredSettings) {
    Open([&](SettingsDialog& d) {
        // The account, connection and additional pages.
        ASSERT_EQ(d.TabCount(), 3);
        const struct {
            int page;
            int id;
            const char* text;
        } fields[] = {{kAccountPage, 1015, "123456"},       {kAccountPage, 1016, ""},
                      {kAccountPage, 1071, "Password"},     {kAccountPage, 1019, "Register new account"},
                      {kConnectionPage, 1001, "127.0.0.1"},
                      {kConnectionPage, 1002, "5190"},      {kConnectionPage, 1054, "Host"},
                      {kAdditionalPage, 1140, "Show clients icons"}};
        for (const auto& f : fields)
            EXPECT_EQ(Text(Page(d, f.page), f.id), f.text) << f.id;
        // Save password starts checked because a password is stored.
        EXPECT_TRUE(Checked(Page(d, kAccountPage), 1018));
        // The stored password shows as the mask, which is no text of the field.
        EXPECT_EQ(dialogs_test::MaskOf(GetDlgItem(Page(d, kAccountPage), 1016)), "**************");
        // A stored password locks "Show password", its label greyed with it.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(d, kAccountPage), 1017)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(d, kAccountPage), 1101)));
        // The register button is a push button the user sees and can press.
        HWND registerButton = GetDlgItem(Page(d, kAccountPage), 1019);
        ASSERT_NE(registerButton, nullptr);
        EXPECT_TRUE(IsWindowVisible(registerButton));
        EXPECT_TRUE(IsWindowEnabled(registerButton));
        // BS_TYPEMASK keeps only the button-type bits, so a default push button or a check-box
        // style would fail this check.
        EXPECT_EQ(GetWindowLong(registerButton, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
        // Keep alive starts checked on the connection page; one click stores it as 0.
        EXPECT_TRUE(Checked(Page(d, kConnectionPage), 1052));
        EXPECT_TRUE(Checked(Page(d, kAdditionalPage), 1139));
        // Saves an image of each page, switching the tab before each one.
        windows.SaveGallery(d, "ruv_account_page");
        d.SelectTab(d.TabIdAt(kConnectionPage));
        windows.SaveGallery(d, "ruv_connection_page");
        d.SelectTab(d.TabIdAt(kAdditionalPage));
        windows.SaveGallery(d, "ruv_additional_page");
        // The right soft key closes the dialog without storing anything.
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

TEST_F(RuvSettingsPanes, LoginsAreStoredInTheirNormalFormAndAChangeClearsTheContactsOnce) {
    // "before" is the login stored when the dialog opens: 123456 unless a case names another.
    const struct {
        const char* typed;
        const char* stored;
        bool clears;
        const char* before = "123456";
    } cases[] = {{"123-45 6", "123456", false},
                 {"user@example.org", "user@example.org", true},
                 {"7 7-7", "777", true},
                 // The same screen name in other letters is the same account.
                 {"User@Example.org", "User@Example.org", false, "user@example.org"}};
    for (const auto& c : cases) {
        // Each case starts from its own stored login, reloaded into the account.
        a.manager.SetAccountString(LiveRuvAccount::kAccountId, U("SrvLogName"), U(c.before), false);
        a.Command(Protocols::AccountCommand::ReloadSettings);
        // Events(0) is taken after the reload so that the count below covers only what the dialog
        // caused.
        Events(0);
        // A contact listed before the change, used to see whether the clear hides it.
        const unsigned int listed = a.contactList->AddContact(LiveRuvAccount::kAccountId, 0);
        EXPECT_EQ(Open([&](SettingsDialog& d) {
                      SetText(Page(d, kAccountPage), 1015, c.typed);
                      // The left soft key accepts, and the dialog returns 1.
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        EXPECT_EQ(Value("SrvLogName"), c.stored) << c.typed;
        // A clear retires the old login's items at once and names its generation.
        const auto clears = Events(E::ClearContacts);
        ASSERT_EQ(clears.size(), c.clears ? 1u : 0u) << c.typed;
        if (c.clears) {
            EXPECT_NE(clears[0].number, 0u);
        }
        // The contact stays shown only when no clear happened.
        EXPECT_EQ(XmppTest::ShownToAccount(*a.contactList, LiveRuvAccount::kAccountId, listed), !c.clears) << c.typed;
    }
}

// Accepting the pages unchanged stores every setting back as it was, byte
// for byte, and empties no list: a number or an e-mail login, a password
// kept or not, the host and port typed or left to moving between servers,
// each switch and display flag either way. Each store is the one the
// account itself writes.
TEST_F(RuvSettingsPanes, AcceptingUnchangedKeepsEverySetting) {
    // One row per stored account: the login, whether a password is stored, host, port, four byte
    // switches and five display flags.
    const struct {
        const char* login;
        bool password;
        const char* host;
        unsigned int port;
        unsigned char move, keepAlive, loadList, autoPrivacy;
        bool flags[5];
    } cases[] = {
        {"123456", true, "login.ruv.example.net", 5190, 0, 1, 1, 0, {false, true, true, true, true}},
        {"Alice@Example.com", false, "127.0.0.1", 443, 1, 0, 0, 1, {true, false, false, false, false}},
        {"7777777", false, "ruv.example.org", 5191, 0, 1, 0, 1, {true, true, false, true, false}},
    };
    // Keys in the same order as each case's flags[5].
    const char* const flagKeys[] = {"Show standard icon", "Show priv status in statusbar", "Show clients icons",
                                    "Typing notification", "XStatusAutoRequest"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        const unsigned int id = LiveRuvAccount::kAccountId;
        a.manager.SetAccountString(id, U("SrvLogName"), U(c.login), false);
        a.manager.SetAccountString(id, U("SrvConServer"), U(c.host), false);
        a.manager.SetAccountDword(id, U("SrvConPort"), c.port);
        // The byte switches paired with their store keys.
        const struct {
            const char* key;
            unsigned char value;
        } switches[] = {{"Move servers", c.move}, {"Keep alive", c.keepAlive}, {"Load cl", c.loadList},
                        {"Auto-switch privacy status", c.autoPrivacy}};
        for (const auto& sw : switches)
            a.manager.SetAccountByte(id, U(sw.key), sw.value);
        for (int i = 0; i < 5; ++i)
            a.manager.SetAccountBool(id, U(flagKeys[i]), c.flags[i]);
        // The password goes in through the store's own Save, so its stored form is the account's
        // own; true stores the digest of "secret", false stores all zeros.
        CRuvSettingsStore store(&a.manager, id);
        CRuvSettings written;
        store.Load(written);
        if (c.password)
            CMD5::Hash("secret", 6, written.passwordDigest.data());
        else
            written.passwordDigest = {};
        store.Save(written);
        // The reload makes the account read what was just written before the dialog opens.
        a.Command(Protocols::AccountCommand::ReloadSettings);
        Events(0);
        // A snapshot of every stored value, compared after accepting.
        const auto stored = a.manager.Values();
        EXPECT_EQ(Open([&](SettingsDialog& d) {
                      EXPECT_EQ(Text(Page(d, kAccountPage), 1015), c.login);
                      // Save password is checked exactly when a digest is stored.
                      EXPECT_EQ(Checked(Page(d, kAccountPage), 1018), c.password);
                      EXPECT_EQ(Text(Page(d, kConnectionPage), 1001), c.host);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        // An unchanged login triggers no clear.
        EXPECT_TRUE(Events(E::ClearContacts).empty());
        // Accepting must add, change or remove no key at all.
        EXPECT_TRUE(a.manager.Values() == stored) << "a stored value changed";
    }
}

TEST_F(RuvSettingsPanes, APasswordIsStoredAsTheDigestOfItsFirstEightCharacters) {
    Open([&](SettingsDialog& d) {
        // Ten characters are typed.
        SetText(Page(d, kAccountPage), 1016, "abcdefghij");
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    });
    a.Command(Protocols::AccountCommand::ReloadSettings);
    unsigned char expected[16];
    // Only the first eight, "abcdefgh", are hashed.
    CMD5::Hash("abcdefgh", 8, expected);
    const auto digest = StoredSettings().passwordDigest;
    // The stored digest matches the MD5 of those eight bytes.
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), expected));
}

// A new password goes over the stored one's mask however the user gets
// there, and is stored as typed with nothing of the mask; "Show password",
// off while the mask shows, then shows what was typed. Cleared and left
// empty, the field is the empty password.
TEST_F(RuvSettingsPanes, ANewPasswordOverTheMaskIsWhatWasTyped) {
    // The MD5 of a text as the 16-byte array the settings hold.
    const auto digestOf = [](const std::string& text) {
        std::array<uint8_t, 16> digest{};
        CMD5::Hash(text.data(), static_cast<unsigned int>(text.size()), digest.data());
        return digest;
    };
    // Each case is one way of typing "n3wpass" over the mask, or of clearing the field; c.secret
    // is the text the case expects to be stored.
    for (const auto& c : dialogs_test::SecretCases(u"n3wpass")) {
        SCOPED_TRACE(c.how);
        CRuvSettingsStore store(&a.manager, LiveRuvAccount::kAccountId);
        CRuvSettings written;
        store.Load(written);
        // A stored digest of "secret" makes the password field open with the mask.
        written.passwordDigest = digestOf("secret");
        store.Save(written);
        a.Command(Protocols::AccountCommand::ReloadSettings);
        EXPECT_EQ(Open([&](SettingsDialog& d) {
                      dialogs_test::PasswordOverTheMask(Page(d, kAccountPage), 1016, 1017, c);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        a.Command(Protocols::AccountCommand::ReloadSettings);
        EXPECT_EQ(StoredSettings().passwordDigest, digestOf(c.secret));
    }
}

TEST_F(RuvSettingsPanes, UncheckingSavePasswordForgetsItEvenWithOneTyped) {
    Open([&](SettingsDialog& d) {
        SetText(Page(d, kAccountPage), 1016, "typed");
        // BM_CLICK unchecks Save password, which starts checked here because a password is stored.
        SendMessage(GetDlgItem(Page(d, kAccountPage), 1018), BM_CLICK, 0, 0);
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    });
    a.Command(Protocols::AccountCommand::ReloadSettings);
    // Every byte is zero, the same form a fresh account loads when it has no password.
    for (uint8_t byte : StoredSettings().passwordDigest)
        EXPECT_EQ(byte, 0);
}

TEST_F(RuvSettingsPanes, RefusalsKeepTheDialogOpenOnTheirFieldWithAMessage) {
    // Each case gives the page and field, the bad text typed and the message expected.
    const struct {
        int page;
        int id;
        const char* typed;
        const char* told;
    } cases[] = {
        {kConnectionPage, 1002, "abc", "The port must be a number from 1 to 65535"},
        {kConnectionPage, 1002, "70000", "The port must be a number from 1 to 65535"},
        {kConnectionPage, 1002, "0", "The port must be a number from 1 to 65535"},
        {kConnectionPage, 1001, "", "The host must not be empty"},
        {kAccountPage, 1015, "letters", "The login must be a Ruv# or an e-mail address"},
    };
    for (const auto& c : cases) {
        Open([&](SettingsDialog& d) {
            HWND page = Page(d, c.page);
            SetText(page, c.id, c.typed);
            // EndDialog(1) is refused with 0, so the dialog stays open.
            EXPECT_EQ(d.EndDialog(1), 0) << c.typed;
            HWND focus = GetFocus();
            // Focus lands on the bad field or on a window inside it.
            EXPECT_TRUE(focus == GetDlgItem(page, c.id) || IsChild(GetDlgItem(page, c.id), focus)) << c.typed;
            // Closing with the right soft key afterwards stores nothing.
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
        // Exactly one message per refusal.
        const auto told = Events(E::ShowText);
        ASSERT_EQ(told.size(), 1u) << c.typed;
        EXPECT_EQ(told[0].text.ToUtf8(), c.told);
        unsigned int port = 0;
        a.manager.GetAccountDword(LiveRuvAccount::kAccountId, U("SrvConPort"), port);
        // The port still reads 5190, even in the cases that refuse the login or the host, so no
        // field of the pages was stored.
        EXPECT_EQ(port, 5190u) << "nothing was saved";
    }
}

TEST_F(RuvSettingsPanes, TheConnectionValuesAreStored) {
    Open([&](SettingsDialog& d) {
        HWND page = Page(d, kConnectionPage);
        SetText(page, 1001, "login.example.net");
        SetText(page, 1002, "443");
        // One click unchecks keep alive, which is stored below as 0.
        SendMessage(GetDlgItem(page, 1052), BM_CLICK, 0, 0);
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    });
    EXPECT_EQ(Value("SrvConServer"), "login.example.net");
    unsigned int port = 0;
    // Starting at 1 means that a failed read shows up as a failure.
    unsigned char keepAlive = 1;
    a.manager.GetAccountDword(LiveRuvAccount::kAccountId, U("SrvConPort"), port);
    a.manager.GetAccountByte(LiveRuvAccount::kAccountId, U("Keep alive"), keepAlive);
    EXPECT_EQ(port, 443u);
    EXPECT_EQ(keepAlive, 0);
}

}  // namespace
