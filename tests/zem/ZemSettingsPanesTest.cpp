// The MRIM account's settings pages inside the program's settings dialog:
// what they show of the stored settings, what an accepted dialog stores,
// the password mask and the domain list, and a signed-on account signed off
// and on again when they change what it signs on with.

#include "CAuthReasonDlg.h"
#include "CYolWMUI_SettingsControllerDlg.h"
#include "CYolWMUI_TabPan.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlCombo.h"
#include "DialogsTestSupport.h"
#include "SecretFieldSupport.h"
#include "TextDrawingSuppressions.h"
#include "PluginHelpers.h"
#include "ZemAccountFixture.h"
#include "ZemDetailsPanes.h"
#include "ZemPaneTemplates.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace {

using UI::CYolWMUI_BigDlg;
using ZemTest::U;

class ZemSettingsPanes : public ZemTest::ZemAccountFixture {
protected:
    // The program's settings dialog, whose pages the account makes.
    class Dialog : public UI::CYolWMUI_SettingsControllerDlg {
    public:
        explicit Dialog(ZemSettingsPanes& t) : t(t) {}
        void GetPans(YolTabDlg::CDlgInfo& info) override {
            t.services.SendEvent(t.account->GetClientId(), ProtocolsManagerGuid,
                                 Protocols::AccountCommand::CreateSettingsPanes,
                                 new Services::CEventArg_Data<YolTabDlg::CDlgInfo*>(&info), nullptr, true);
        }

    private:
        ZemSettingsPanes& t;
    };

    void SetUp() override {
        windows.Start();
        manager.strings["SrvLogName"] = "alice@bk.ru";
        manager.strings["SrvLogPass"] = "secret";
        ZemAccountFixture::SetUp();
    }
    void TearDown() override {
        ZemAccountFixture::TearDown();
        windows.Stop();
    }
    std::intptr_t Open(const std::function<void(Dialog&)>& script) {
        dialogs_test::Scripted<Dialog> dialog(*this);
        dialog.script = [&](auto& d) { script(d); };
        return dialog.Run(windows.Parent());
    }
    static HWND Page(UI::CYolWMUI_TabDlg& d, int index) { return d.GetTab(d.TabIdAt(index))->pan->Handle(); }
    static std::string Text(HWND page, int id) { return UI::GetDlgItemString(page, id).ToUtf8(); }
    static void SetText(HWND page, int id, const std::string& text) {
        SetDlgItemText(page, id, U(text).c_str());
        Platform::PumpMessages();
    }
    // The pages hand what they stored to the account's queue, and the
    // account's events reach the manager through its own: a waited event
    // queued behind each lets them all through first.
    void DrainManager() {
        Settle();
        SettleManager();
    }
    std::string Stored(const char* key) {
        std::lock_guard guard(manager.lock);
        return manager.strings[key];
    }

    dialogs_test::DialogWindows windows;
};

TEST_F(ZemSettingsPanes, ThePagesShowTheStoredSettings) {
    Open([&](Dialog& d) {
        ASSERT_EQ(d.TabCount(), 2);
        HWND page = Page(d, 0);
        EXPECT_EQ(Text(page, 1015), "alice");
        EXPECT_EQ(Text(page, 1020), "@bk.ru");
        // The stored password shows as the mask, which is no text of the field.
        EXPECT_EQ(dialogs_test::MaskOf(GetDlgItem(page, 1016)), "**************");
        EXPECT_EQ(Text(page, 1016), "");
        EXPECT_EQ(Text(page, 1001), "Account");
        // A stored password locks "Show password", its label greyed with it.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1017)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1007)));
        EXPECT_EQ(SendMessage(GetDlgItem(page, 1020), CB_GETCOUNT, 0, 0), 5);
        windows.SaveGallery(d, "zem_account_page");
        d.SelectTab(d.TabIdAt(1));
        EXPECT_EQ(IsDlgButtonChecked(Page(d, 1), 1061), BST_CHECKED);
        windows.SaveGallery(d, "zem_advanced_page");
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

TEST_F(ZemSettingsPanes, WhatTheUserTypedIsStored) {
    const struct {
        int control;
        const char* typed;
        int domain;  // selected entry, -1 leaves it
        const char* key;
        const char* stored;
        int clears;
    } cases[] = {
        {0, nullptr, 0, "SrvLogName", "alice@mail.ru", 1},
        {1015, "bob", -1, "SrvLogName", "bob@bk.ru", 1},
        {1016, "n3w", -1, "SrvLogPass", "n3w", 0},
        {0, nullptr, -1, "SrvLogPass", "secret", 0},
        // The server takes an address in any case: the same address in
        // other letters is kept as typed, and the list with it.
        {1015, "ALICE", -1, "SrvLogName", "ALICE@bk.ru", 0},
        {1015, "bob@zem.test", 5, "SrvLogName", "bob@zem.test", 1},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard guard(manager.lock);  // the account's thread reads them
            manager.strings["SrvLogName"] = "alice@bk.ru";
            manager.strings["SrvLogPass"] = "secret";
        }
        // Putting the last case's login back is itself another login.
        Command(Protocols::AccountCommand::ReloadSettings);
        DrainManager();
        const int before = manager.Events(Protocols::AccountEvent::ClearContacts);
        EXPECT_EQ(Open([&](Dialog& d) {
                      HWND page = Page(d, 0);
                      if (c.typed != nullptr)
                          SetText(page, c.control, c.typed);
                      if (c.domain >= 0)  // 5: no domain
                          SendMessage(GetDlgItem(page, 1020), CB_SETCURSEL,
                                      static_cast<WPARAM>(c.domain < 5 ? c.domain : -1), 0);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        EXPECT_EQ(Stored(c.key), c.stored) << c.key;
        DrainManager();
        EXPECT_EQ(manager.Events(Protocols::AccountEvent::ClearContacts) - before, c.clears) << c.stored;
    }
}

// A new password goes over the stored one's mask however the user gets
// there, and is stored as typed with nothing of the mask; "Show password",
// off while the mask shows, then shows what was typed. Cleared and left
// empty, the field is the empty password.
TEST_F(ZemSettingsPanes, ANewPasswordOverTheMaskIsWhatWasTyped) {
    for (const auto& c : dialogs_test::SecretCases(u"n3w-pw")) {
        SCOPED_TRACE(c.how);
        {
            std::lock_guard guard(manager.lock);  // the account's thread reads it
            manager.strings["SrvLogPass"] = "secret";
        }
        Command(Protocols::AccountCommand::ReloadSettings);
        EXPECT_EQ(Open([&](Dialog& d) {
                      dialogs_test::PasswordOverTheMask(Page(d, 0), 1016, 1017, c);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        EXPECT_EQ(Stored("SrvLogPass"), c.secret);
    }
}

// Account and Domain show a login so that accepting the pages unchanged
// stores it back as it was: a login of one of the service's domains is
// split between them, any other stands whole in Account. Nothing stored
// changes, and the account keeps its list.
TEST_F(ZemSettingsPanes, AcceptingUnchangedKeepsEverySettingAsStored) {
    const struct {
        const char* login;
        const char* account;  // Account as shown
        const char* domain;   // Domain as shown
        const char* password;
        unsigned char notify, hide;
    } cases[] = {
        {"alice@mail.ru", "alice", "@mail.ru", "secret", 1, 0},
        {"alice@inbox.ru", "alice", "@inbox.ru", "", 0, 1},
        {"alice@bk.ru", "alice", "@bk.ru", "secret", 1, 1},
        {"alice@list.ru", "alice", "@list.ru", "", 0, 0},
        {"alice@corp.mail.ru", "alice", "@corp.mail.ru", "secret", 1, 0},
        {"alice@zem.test", "alice@zem.test", "", "secret", 1, 0},
        {"alice@Mail.Ru", "alice@Mail.Ru", "", "", 0, 1},
        {"alice@mail.ru.example", "alice@mail.ru.example", "", "secret", 1, 0},
        {"alice", "alice", "", "secret", 1, 0},
        {"@bk.ru", "", "@bk.ru", "secret", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        std::map<std::string, std::string> strings;
        std::map<std::string, unsigned char> bytes;
        {
            std::lock_guard guard(manager.lock);  // the account's thread reads them
            manager.strings["SrvLogName"] = c.login;
            manager.strings["SrvLogPass"] = c.password;
            manager.bytes["EmailNotify"] = c.notify;
            manager.bytes["HideEmailBtn"] = c.hide;
            strings = manager.strings;
            bytes = manager.bytes;
        }
        Command(Protocols::AccountCommand::ReloadSettings);
        DrainManager();
        const int before = manager.Events(Protocols::AccountEvent::ClearContacts);
        EXPECT_EQ(Open([&](Dialog& d) {
                      HWND page = Page(d, 0);
                      EXPECT_EQ(Text(page, 1015), c.account);
                      EXPECT_EQ(Text(page, 1020), c.domain);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        DrainManager();
        std::lock_guard guard(manager.lock);
        EXPECT_EQ(manager.strings, strings);
        EXPECT_EQ(manager.bytes, bytes);
        EXPECT_EQ(manager.events[Protocols::AccountEvent::ClearContacts], before);
    }
}

// OK on pages that changed what the sign-on uses (another address, the
// password, the server or its port) while the account is signed on signs
// the session off and on again with the new settings and the status the
// account had: nothing more of the old session is read or receipted, and
// only another address (not the same one in other letters) empties the
// list, once the old session is gone. What the sign-on does not use leaves
// the session as it is, and an account that is offline only keeps the
// settings.
TEST_F(ZemSettingsPanes, OkOnChangedSignOnSettingsSignsTheAccountOffAndOnAgain) {
    const auto typed = [](int control, const char* text) {
        return [=](Dialog& d) { SetText(Page(d, 0), control, text); };
    };
    const auto stored = [this](const char* key, const char* value, unsigned int port) {
        return [=, this](Dialog&) {
            std::lock_guard guard(manager.lock);  // the account's thread reads them
            if (value != nullptr)
                manager.strings[key] = value;
            else
                manager.dwords[key] = port;
        };
    };
    const struct {
        const char* what;
        std::function<void(Dialog&)> edit;
        bool signedOn;
        bool signsOnAgain;
        bool clears;
        const char* login = "alice@bk.ru";
        const char* host = "mrim.mail.ru";
        unsigned int port = 2042;
    } cases[] = {
        {"another address", typed(1015, "bob"), true, true, true, "bob@bk.ru"},
        {"the same address in other letters", typed(1015, "ALICE"), true, false, false},
        {"the password", typed(1016, "n3w"), true, true, false},
        {"the server", stored("SrvConHost", "127.0.0.2", 0), true, true, false, "alice@bk.ru", "127.0.0.2"},
        {"its port", stored("SrvConPort", nullptr, 2043), true, true, false, "alice@bk.ru", "mrim.mail.ru", 2043},
        {"the mail notices",
         [](Dialog& d) {
             d.SelectTab(d.TabIdAt(1));
             SendMessage(GetDlgItem(Page(d, 1), 1061), BM_CLICK, 0, 0);
         },
         true, false, false},
        {"another address while offline", typed(1015, "bob"), false, false, true},
        // The account reads its settings again as after Preferences'
        // Connection page: it connects the way the page says.
        {"a proxy set in Preferences", [&](Dialog&) { sockets.SetSettings(YolTest::ThroughSocks5()); }, true, true,
         false},
        {"a proxy set while offline", [&](Dialog&) { sockets.SetSettings(YolTest::ThroughSocks5()); }, false, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sockets.SetSettings({});
        {
            std::lock_guard guard(manager.lock);  // the account's thread reads them
            manager.strings = {{"SrvLogName", "alice@bk.ru"}, {"SrvLogPass", "secret"}};
            manager.dwords.clear();
            manager.bytes.clear();
        }
        Command(Protocols::AccountCommand::ReloadSettings);
        Sockets::CYolSocket* session = nullptr;
        if (c.signedOn) {
            session = ConnectSession(Protocols::Away);
            ASSERT_NE(session, nullptr);
            SignIn(session);
            ASSERT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Away);
        }
        DrainManager();
        manager.TakeTrail();
        sockets.TakeSent();
        const size_t connects = Connects();

        EXPECT_EQ(Open([&](Dialog& d) {
                      c.edit(d);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        DrainManager();
        const std::vector<std::string> trail = manager.TakeTrail();
        if (!c.signsOnAgain) {
            EXPECT_EQ(trail, c.clears ? std::vector<std::string>{"cleared"} : std::vector<std::string>());
            EXPECT_EQ(Connects(), connects);
            EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), c.signedOn ? Protocols::Away : Protocols::Offline);
            SetStatus(Protocols::Offline);
            continue;
        }
        EXPECT_EQ(trail, YolTest::SignedOffAndOn(c.clears));
        ASSERT_EQ(Connects(), connects + 1);
        EXPECT_EQ(sockets.connects.back().settings.host.ToUtf8(), c.host);
        EXPECT_EQ(sockets.connects.back().settings.port, c.port);
        EXPECT_TRUE(Sockets::SameRoute(sockets.connects.back().settings, sockets.defaults));
        // A message on the old session stays unread and unreceipted.
        const std::string message = ZemTest::Packet(
            MrimPacketType::IncomingMessage, 0,
            MrimBodyWriter().UL(9).UL(0x00100000).LPS("carol@mail.ru").LPS(ToUtf16Bytes(U("hi"))).LPS({}).Take());
        Receive(session, message);
        EXPECT_EQ(sockets.Pending(), message.size());
        DropUnread();
        EXPECT_EQ(sockets.TakeSent(), "");
        // The new session logs in with what is stored now, as the user had it.
        Sockets::CYolSocket* again = Redirected(connects);
        ASSERT_NE(again, nullptr);
        SignIn(again);
        EXPECT_NE(sockets.TakeSent().find(c.login), std::string::npos);
        EXPECT_EQ(Command(Protocols::AccountCommand::GetStatus), Protocols::Away);
        SetStatus(Protocols::Offline);
    }
}

TEST_F(ZemSettingsPanes, TheAdvancedPageStoresBothFlags) {
    const struct {
        unsigned char notifyIn, hideIn;
        bool clickNotify, clickHide;
        unsigned char notifyOut, hideOut;
    } cases[] = {{1, 0, false, false, 1, 0}, {1, 0, true, true, 0, 1}, {0, 1, true, false, 1, 1}};
    for (const auto& c : cases) {
        {
            std::lock_guard guard(manager.lock);  // the account's thread reads them
            manager.bytes["EmailNotify"] = c.notifyIn;
            manager.bytes["HideEmailBtn"] = c.hideIn;
        }
        Command(Protocols::AccountCommand::ReloadSettings);
        Open([&](Dialog& d) {
            d.SelectTab(d.TabIdAt(1));
            HWND page = Page(d, 1);
            EXPECT_EQ(IsDlgButtonChecked(page, 1061) == BST_CHECKED, c.notifyIn != 0);
            EXPECT_EQ(IsDlgButtonChecked(page, 1063) == BST_CHECKED, c.hideIn != 0);
            EXPECT_EQ(Text(page, 1062), "Display email notifications");
            if (c.clickNotify)
                SendMessage(GetDlgItem(page, 1061), BM_CLICK, 0, 0);
            if (c.clickHide)
                SendMessage(GetDlgItem(page, 1063), BM_CLICK, 0, 0);
            windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
        });
        std::lock_guard guard(manager.lock);
        EXPECT_EQ(manager.bytes["EmailNotify"], c.notifyOut);
        EXPECT_EQ(manager.bytes["HideEmailBtn"], c.hideOut);
    }
}

// The reason dialog's texts by string id.
CYolString ReasonText(int id) {
    static const char* const kTexts[] = {"Authorization request", "Enter request reason", "OK", "Cancel"};
    return id >= 0 && id < 4 ? U(kTexts[id]) : CYolString();
}

// The reason of an authorization request, asked in the plug-in's dialog.
TEST_F(ZemSettingsPanes, TheReasonDialogHandsBackWhatWasTypedOnlyWhenAccepted) {
    EnsureZemPaneTemplates();
    const CAuthReasonDlg::TTexts texts{&ReasonText, 0, 1, 2, 3};
    const std::string tooLong(300, 'r');
    const struct {
        const char* typed;  // null: left as it was
        UI::CYolWMUI_BigDlg::TSoftKey key;
        std::intptr_t result;
        std::string reason;
    } cases[] = {
        {nullptr, CYolWMUI_BigDlg::ELeft, 1, "Please authorize my request."},
        {"it is me", CYolWMUI_BigDlg::ELeft, 1, "it is me"},
        {"", CYolWMUI_BigDlg::ELeft, 1, ""},
        {"never mind", CYolWMUI_BigDlg::ERight, 2, "Please authorize my request."},
        {tooLong.c_str(), CYolWMUI_BigDlg::ELeft, 1, std::string(256, 'r')},
    };
    for (const auto& c : cases) {
        dialogs_test::Scripted<CAuthReasonDlg> dialog(&services, texts, U("Please authorize my request."));
        dialog.script = [&](auto& d) {
            EXPECT_EQ(GetFocus(), d.GetDlgItem(CAuthReasonDlg::kReasonEdit));
            EXPECT_EQ(Text(d.Handle(), CAuthReasonDlg::kPrompt), "Enter request reason");
            EXPECT_EQ(Text(d.Handle(), CAuthReasonDlg::kReasonEdit), "Please authorize my request.");
            if (c.typed != nullptr)
                SetText(d.Handle(), CAuthReasonDlg::kReasonEdit, c.typed);
            if (c.typed == nullptr)
                windows.SaveGallery(d, "zem_auth_request");
            windows.SoftKey(d, c.key);
        };
        EXPECT_EQ(dialog.DoModal(kZemAuthRequestTemplate, Protocols::GetPluginModule(), windows.Parent()), c.result);
        EXPECT_EQ(dialog.Reason().ToUtf8(), c.reason);
    }
}

TEST_F(ZemSettingsPanes, ATypedPasswordIsBoundedByTheStoredField) {
    Open([&](Dialog& d) {
        SetText(Page(d, 0), 1016, std::string(400, 'x'));
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    });
    EXPECT_EQ(Stored("SrvLogPass"), std::string(256, 'x'));
}

TEST(ZemDetailsPages, ABirthdayShowsEachKnownPartPaddedAndKeepsBothSlashes) {
    const struct {
        unsigned int day, month, year;
        const char* shown;
    } cases[] = {{31, 12, 1990, "31/12/1990"}, {0, 0, 1990, "//1990"}, {5, 3, 0, "05/03/"},
                 {0, 0, 0, "//"},            {1, 1, 99, "01/01/0099"}, {0, 7, 12345, "/07/12345"}};
    for (const auto& c : cases)
        EXPECT_EQ(CZemDetailsPersonalPan::BirthdayText(c.day, c.month, c.year).ToUtf8(), c.shown) << c.shown;
}

}  // namespace
