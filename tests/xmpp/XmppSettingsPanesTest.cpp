// The XMPP account-settings pages inside the program's settings dialog:
// what they show of the stored settings, what an accepted dialog stores,
// the password mask, the SSL port, refusals, a connected account's locked
// fields, and a session signed off and on again under settings changed
// beneath it.

#include "XmppPanesSupport.h"
#include "SecretFieldSupport.h"
#include "ServerNoise.h"

#include "CMD5.h"
#include "JabberPlugin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace XmppPanesTest;
using UI::CYolWMUI_BigDlg;
namespace C = Protocols::AccountCommand;
namespace E = Protocols::AccountEvent;

enum : int { kAccountPage = 0, kExpertPage = 1 };

class XmppSettingsPanes : public PanesTest {
protected:
    // Runs the dialog; `script` acts on it and ends it.
    std::intptr_t Open(const std::function<void(SettingsDialog&)>& script) {
        dialogs_test::Scripted<SettingsDialog> dialog(h);
        dialog.script = [&](auto& d) { script(d); };
        return dialog.Run(windows.Parent());
    }
    void Reload() { h.Command(C::ReloadSettings); }
};

TEST_F(XmppSettingsPanes, ThePagesShowTheStoredSettings) {
    h.SetValue("Account resource", "phone");
    h.SetDword("SrvConPort", 5223);
    h.SetByte("SrvSpecBool1", 1);
    h.SetByte("SrvSpecBool2", 1);
    h.SetValue("SrvSpecString2", "xmpp.example.org");
    h.SetDword("SrvSpecDword2", 5269);
    h.SetByte("Compression", 1);
    Reload();
    Open([&](SettingsDialog& d) {
        ASSERT_EQ(d.TabCount(), 2);
        EXPECT_EQ(Caption(d, kAccountPage), "Account");
        EXPECT_EQ(Caption(d, kExpertPage), "Expert");
        HWND account = Page(d, kAccountPage);
        HWND expert = Page(d, kExpertPage);
        const struct {
            HWND page;
            int id;
            const char* text;
        } fields[] = {{account, 1015, "alice"},          {account, 1016, ""},
                      {account, 1019, "phone"},          {account, 1020, "example.org"},
                      {account, 1021, "5223"},           {account, 1001, "Account"},
                      {account, 1009, "Use SSL"},        {expert, 1020, "xmpp.example.org"},
                      {expert, 1021, "5269"},            {expert, 1008, "Manually specify connection host"}};
        for (const auto& f : fields)
            EXPECT_EQ(Text(f.page, f.id), f.text) << f.id;
        EXPECT_TRUE(Checked(account, 1018));
        // The stored password shows as the mask, which is no text of the field.
        EXPECT_EQ(dialogs_test::MaskOf(GetDlgItem(account, 1016)), "**************");
        EXPECT_FALSE(Enabled(account, 1017));
        EXPECT_TRUE(Checked(account, 1022));
        EXPECT_TRUE(Checked(expert, 1006));
        EXPECT_TRUE(Checked(expert, 1007));
        EXPECT_TRUE(Enabled(expert, 1020));
        windows.SaveGallery(d, "xmpp_account_page");
        d.SelectTab(d.TabIdAt(kExpertPage));
        windows.SaveGallery(d, "xmpp_expert_page");
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

TEST_F(XmppSettingsPanes, AcceptingWithoutTouchingKeepsThePasswordAndTheLogin) {
    EXPECT_EQ(Open([&](SettingsDialog& d) { windows.SoftKey(d, CYolWMUI_BigDlg::ELeft); }), 1);
    EXPECT_EQ(Value("SrvLogPass"), "secret");
    EXPECT_EQ(Value("SrvLogName"), "alice@example.org");
    EXPECT_TRUE(h.Events(E::ClearContacts).empty());
}

TEST_F(XmppSettingsPanes, WhatTheUserTypedIsStored) {
    const struct {
        int page;
        int id;
        const char* typed;
        const char* key;
        const char* stored;
        bool clearsContacts;
    } cases[] = {
        {kAccountPage, 1019, "phone", "Account resource", "phone", false},
        {kAccountPage, 1020, "example.net", "SrvLogName", "alice@example.net", true},
        {kAccountPage, 1015, "carol", "SrvLogName", "carol@example.org", true},
        // A JID's name and server are the same in any case: kept as typed,
        // and so is the roster.
        {kAccountPage, 1015, "Alice", "SrvLogName", "Alice@example.org", false},
        {kAccountPage, 1020, "EXAMPLE.org", "SrvLogName", "alice@EXAMPLE.org", false},
        {kAccountPage, 1016, "n3w", "SrvLogPass", "n3w", false},
        {kExpertPage, 1022, "proxy.example.org", "SrvSetsBytestreamProxy", "proxy.example.org", false},
    };
    for (const auto& c : cases) {
        h.SetValue("SrvLogName", "alice@example.org");
        Reload();
        // Bob came with the roster of a session that has ended since.
        LogIn();
        ReceiveRoster("<item jid='bob@example.org' subscription='both'><group>Friends</group></item>");
        const unsigned int listed = ContactOf("bob@example.org");
        ASSERT_NE(listed, 0u);
        h.SetStatus(Protocols::Offline);
        h.TakeSent();
        h.Events();
        EXPECT_EQ(Open([&](SettingsDialog& d) {
                      SetText(Page(d, c.page), c.id, c.typed);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1)
            << c.key;
        EXPECT_EQ(Value(c.key), c.stored) << c.typed;
        // A clear retires the old login's items at once and names its generation.
        const auto clears = h.Events(E::ClearContacts);
        ASSERT_EQ(clears.size(), c.clearsContacts ? 1u : 0u) << c.typed;
        if (c.clearsContacts) {
            EXPECT_NE(clears[0].number, 0u);
        }
        EXPECT_EQ(XmppTest::ShownToAccount(*h.contactList, kAccount, listed), !c.clearsContacts) << c.typed;
        // The account forgets the old login's roster as it takes the new
        // settings: in the next session, before its roster, bob is a stranger.
        LogIn();
        EXPECT_EQ(h.WritesAsStranger("bob@example.org"), c.clearsContacts) << c.typed;
        h.SetStatus(Protocols::Offline);
        h.TakeSent();
    }
}

// Settings put in force under a session: what the login and the session's
// first presence are made of (another address, the password, the resource,
// SSL, the host connected to, compression, the priority) ends the stream
// and signs on again with the new settings and the status the account had;
// only another address (not the same one in other letters) empties the
// list, and only once the old session is gone. What the session does not
// use leaves it as it is.
TEST_F(XmppSettingsPanes, SignOnSettingsChangedUnderASessionSignItOffAndOnAgain) {
    const auto store = [&](std::vector<std::pair<const char*, std::string>> values) {
        return [this, values] {
            for (const auto& [key, value] : values)
                h.SetValue(key, value);
        };
    };
    const struct {
        const char* what;
        std::function<void()> change;
        bool signsOnAgain;
        bool clears;
        const char* host = "example.org";
        unsigned int port = 5222;
        unsigned int secure = 0;
    } cases[] = {
        {"another address", store({{"SrvLogName", "carol@example.org"}}), true, true},
        {"the same address in other letters", store({{"SrvLogName", "Alice@Example.org"}}), false, false},
        {"the password", store({{"SrvLogPass", "n3w"}}), true, false},
        {"the resource", store({{"Account resource", "phone"}}), true, false},
        {"SSL", [&] { h.SetByte("SrvSpecBool1", 1); }, true, false, "example.org", 5222, 1},
        {"another host",
         [&] {
             h.SetByte("SrvSpecBool2", 1);
             h.SetValue("SrvSpecString2", "xmpp.example.net");
             h.SetDword("SrvSpecDword2", 5269);
         },
         true, false, "xmpp.example.net", 5269},
        {"compression", [&] { h.SetByte("Compression", 1); }, true, false},
        {"the priority", [&] { h.SetByte("Account priority", 5); }, true, false},
        {"the client icons shown", [&] { h.SetByte("Accnt_ShowclientsIcons", 0); }, false, false},
        {"the file-transfer proxy", store({{"SrvSetsBytestreamProxy", "proxy.example.org"}}), false, false},
        // Read again after Preferences' Connection page changed the way
        // connections go.
        {"a proxy set in Preferences", [&] { h.sockets.SetSettings(YolTest::ThroughSocks5()); }, true, false},
        {"the proxy's login with no proxy type",
         [&] {
             Sockets::ConnectionSettings none = YolTest::ThroughSocks5();
             none.proxyType = Sockets::ProxyType::None;
             h.sockets.SetSettings(none);
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.sockets.SetSettings({});
        store({{"SrvLogName", "alice@example.org"}, {"SrvLogPass", "secret"}, {"Account resource", "Yol PDA"},
               {"SrvSpecString2", ""}, {"SrvSetsBytestreamProxy", ""}})();
        for (const char* flag : {"SrvSpecBool1", "SrvSpecBool2", "Compression", "Account priority"})
            h.SetByte(flag, 0);
        h.SetByte("Accnt_ShowclientsIcons", 1);
        h.SetDword("SrvSpecDword2", 0);
        Reload();
        LogIn(Protocols::Away);
        ReceiveRoster("<item jid='bob@example.org' subscription='both'><group>Friends</group></item>");
        h.TakeSent();
        h.Events();
        const size_t connects = h.sockets.connects.size();

        c.change();
        Reload();
        const std::vector<std::string> trail = XmppTest::SessionTrail(h.Events());
        if (!c.signsOnAgain) {
            EXPECT_EQ(h.TakeSent(), "");
            EXPECT_EQ(h.sockets.connects.size(), connects);
            EXPECT_TRUE(trail.empty());
            EXPECT_EQ(h.GetStatus(), Protocols::Away);
            h.SetStatus(Protocols::Offline);
            continue;
        }
        EXPECT_EQ(h.TakeSent(), "</stream:stream>");
        EXPECT_EQ(trail, YolTest::SignedOffAndOn(c.clears));
        ASSERT_EQ(h.sockets.connects.size(), connects + 1);
        const Sockets::ConnectionSettings& to = h.sockets.connects.back().settings;
        EXPECT_EQ(to.host.ToUtf8(), c.host);
        EXPECT_EQ(to.port, c.port);
        EXPECT_EQ(to.secure, c.secure);
        EXPECT_TRUE(Sockets::SameRoute(to, h.sockets.defaults));
        // The session comes back as the user had it.
        SignIn();
        ReceiveRoster("");
        EXPECT_EQ(h.GetStatus(), Protocols::Away);
        h.SetStatus(Protocols::Offline);
        h.TakeSent();
    }
}

// While the account waits to try again after a lost connection, a way to
// connect set in Preferences is tried at once, with the status it had;
// what the sign-on does not use leaves the wait as it is.
TEST_F(XmppSettingsPanes, AProxySetWhileAReconnectionWaitsIsTriedAtOnce) {
    const struct {
        const char* what;
        Sockets::ConnectionSettings set;
        bool atOnce;
    } cases[] = {
        {"a proxy", YolTest::ThroughSocks5(), true},
        {"no proxy again", {}, true},
        {"nothing the connection uses", {}, false},
    };
    LogIn(Protocols::Away);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.Receive(YolTest::ServerNoise());
        ASSERT_TRUE(h.ReconnectPending());
        h.TakeSent();
        h.Events();
        const size_t connects = h.sockets.connects.size();
        h.sockets.SetSettings(c.set);
        Reload();
        if (!c.atOnce) {
            EXPECT_EQ(h.sockets.connects.size(), connects);
            EXPECT_TRUE(h.ReconnectPending());
            continue;
        }
        ASSERT_EQ(h.sockets.connects.size(), connects + 1);
        EXPECT_TRUE(Sockets::SameRoute(h.sockets.connects.back().settings, c.set));
        EXPECT_EQ(h.GetStatus(), Protocols::Connecting);
        SignIn();
        ReceiveRoster("");
        EXPECT_EQ(h.GetStatus(), Protocols::Away);
    }
    h.SetStatus(Protocols::Offline);
}

// The pages lock the connection fields of an account that is connected
// when they open. One opened while it was offline may see it sign on
// before OK: another address typed then signs the session off and on
// again as that address, and the old address's roster goes.
TEST_F(XmppSettingsPanes, AnAddressChangedOnPagesOpenedOfflineSignsOnAgainWhenTheAccountSignedOnMeanwhile) {
    EXPECT_EQ(Open([&](SettingsDialog& d) {
                  LogIn();
                  ReceiveRoster("<item jid='bob@example.org' subscription='both'><group>Friends</group></item>");
                  h.TakeSent();
                  h.Events();
                  SetText(Page(d, kAccountPage), 1015, "carol");
                  windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
              }),
              1);
    EXPECT_EQ(Value("SrvLogName"), "carol@example.org");
    EXPECT_EQ(XmppTest::SessionTrail(h.Events()), YolTest::SignedOffAndOn(true));
    EXPECT_EQ(h.TakeSent(), "</stream:stream>");
    EXPECT_EQ(h.sockets.connects.size(), 2u);
    EXPECT_EQ(ContactOf("bob@example.org"), 0u);
}

// Account takes the name or the whole address, Server the server; what is
// stored shows again as it was accepted, and a pair that cannot be one
// address is refused on the field to mend, with nothing stored.
TEST_F(XmppSettingsPanes, AccountAndServerMakeOneAddressOrAreRefused) {
    const struct {
        const char* account;
        const char* server;
        const char* stored;  // null: refused
        int refusedOn;
        const char* told;
    } cases[] = {
        {"alice@localhost", "", "alice@localhost", 0, nullptr},
        {"alice@localhost", "LocalHost", "alice@localhost", 0, nullptr},
        {" carol ", " example.net ", "carol@example.net", 0, nullptr},
        {"carol@", "example.net", "carol@example.net", 0, nullptr},
        {"alice@localhost", "127.0.0.1", nullptr, 1020,
         "The address in Account is on another server than the one in Server: leave Server empty or enter the same "
         "server there. Another host to connect to is set on the Expert page."},
        {"alice", "", nullptr, 1020, "Enter the server in Server: the part of your address after \"@\""},
        {"", "example.org", nullptr, 1015,
         "Enter your name in Account, or your whole address, such as alice@example.org"},
        {"@example.org", "", nullptr, 1015,
         "Enter your name in Account, or your whole address, such as alice@example.org"},
        {"alice@localhost@127.0.0.1", "", nullptr, 1015,
         "An address has one \"@\": enter the name before it in Account and the server after it in Server, or the "
         "whole address in Account alone"},
        {"alice", "localhost@127.0.0.1", nullptr, 1020,
         "An address has one \"@\": enter the name before it in Account and the server after it in Server, or the "
         "whole address in Account alone"},
    };
    for (const auto& c : cases) {
        h.SetValue("SrvLogName", "alice@example.org");
        Reload();
        h.Events();
        Open([&](SettingsDialog& d) {
            HWND account = Page(d, kAccountPage);
            SetText(account, 1015, c.account);
            SetText(account, 1020, c.server);
            if (c.stored != nullptr) {
                windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                return;
            }
            EXPECT_EQ(d.EndDialog(1), 0) << c.account << " / " << c.server;
            EXPECT_EQ(GetFocus(), GetDlgItem(account, c.refusedOn)) << c.account << " / " << c.server;
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
        const auto told = h.Events(E::ShowText);
        if (c.stored == nullptr) {
            ASSERT_EQ(told.size(), 1u) << c.account << " / " << c.server;
            EXPECT_EQ(told[0].text.ToUtf8(), c.told);
            EXPECT_EQ(Value("SrvLogName"), "alice@example.org") << "nothing was saved";
            continue;
        }
        EXPECT_TRUE(told.empty()) << c.account << " / " << c.server;
        EXPECT_EQ(Value("SrvLogName"), c.stored) << c.account << " / " << c.server;
        // Opened again, the page shows the address as it was stored.
        Reload();
        const std::string stored = c.stored;
        Open([&](SettingsDialog& d) {
            HWND account = Page(d, kAccountPage);
            EXPECT_EQ(Text(account, 1015) + "@" + Text(account, 1020), stored);
            windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
        });
        EXPECT_EQ(Value("SrvLogName"), c.stored) << "accepted again unchanged";
    }
}

// The keys whose values differ between two stores, added and removed ones
// included.
std::vector<std::string> ChangedKeys(const std::map<std::u16string, std::vector<uint8_t>>& before,
                                     const std::map<std::u16string, std::vector<uint8_t>>& after) {
    std::vector<std::string> changed;
    for (const auto& [key, value] : after) {
        auto was = before.find(key);
        if (was == before.end() || was->second != value)
            changed.push_back(CYolString(key.c_str()).ToUtf8());
    }
    for (const auto& [key, value] : before)
        if (after.count(key) == 0)
            changed.push_back(CYolString(key.c_str()).ToUtf8() + " (gone)");
    return changed;
}

// Accepting the pages unchanged stores every setting back as it was, byte
// for byte, and empties no list: on every flavour, with each of its
// servers, whatever else the account keeps (the password as typed, as a
// digest or not at all, SSL, another host, compression, the proxy, the
// resource, the mail and icon flags). Each store is the one the account
// itself writes.
TEST_F(XmppSettingsPanes, AcceptingUnchangedKeepsEverySettingOnEveryFlavour) {
    struct Shape {
        const char* name;
        int password;  // 0 none, 1 as typed, 2 as a digest
        bool ssl;
        bool manualHost;  // off: the host is the server itself
        const char* host;
        unsigned int hostPort;
        bool compression, proxyOn;
        const char* proxy;
        const char* resource;
        unsigned char notify, hideButton, icons;
    };
    const Shape shapes[] = {
        {"alice", 1, false, true, "xmpp.example.net", 5269, false, false, "", "Yol PDA", 1, 0, 1},
        {"Bob.Smith", 2, true, false, nullptr, 0, true, true, "proxy.example.net", "phone", 0, 1, 0},
        {"carol", 0, false, true, "127.0.0.1", 5222, false, true, "", "Yol PDA", 1, 1, 1},
    };
    for (int kind = 0; kind < kJabberKindCount; ++kind) {
        const JabberFlavour& flavour = GetJabberFlavour(kind);
        std::vector<std::string> servers;
        for (const char16_t* domain : flavour.domains)
            if (domain != nullptr)
                servers.push_back(CYolString(domain).ToUtf8());
        if (servers.empty())
            servers = {"example.org", "Example.ORG"};
        XmppTest::XmppAccountHarness account(kind);
        account.SetValue("SrvLogName", shapes[0].name + ("@" + servers[0]));
        account.Init();
        for (const Shape& shape : shapes)
            for (const std::string& server : servers) {
                SCOPED_TRACE(std::string(flavour.displayName ? CYolString(flavour.displayName).ToUtf8() : "") + " " +
                             shape.name + "@" + server);
                account.SetValue("SrvLogName", shape.name + ("@" + server));
                account.SetByte("SrvLogHashed", shape.password == 2 ? 1 : 0);
                if (shape.password == 2) {
                    const uint8_t digest[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                0xF0, 0x0F, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
                    uint8_t blob[32];
                    ScramblePasswordHash(digest, blob);
                    account.manager.SetAccountBlob(kAccount, U("SrvLogPass"), blob, sizeof blob);
                } else {
                    account.SetValue("SrvLogPass", shape.password == 1 ? "secret" : "");
                }
                const uint8_t mailHash[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
                account.manager.SetAccountBlob(kAccount, U("Mail password hash"), mailHash, sizeof mailHash);
                const unsigned int port = shape.ssl ? 5223 : 5222;
                account.SetDword("SrvConPort", port);
                account.SetByte("SrvSpecBool1", shape.ssl ? 1 : 0);
                account.SetByte("SrvSpecBool2", shape.manualHost ? 1 : 0);
                account.SetValue("SrvSpecString2", shape.manualHost ? shape.host : server);
                account.SetDword("SrvSpecDword2", shape.manualHost ? shape.hostPort : port);
                account.SetByte("Compression", shape.compression ? 1 : 0);
                account.SetByte("SrvSetsProxyEnabled", shape.proxyOn ? 1 : 0);
                account.SetValue("SrvSetsBytestreamProxy", shape.proxy);
                account.SetValue("Account resource", shape.resource);
                account.SetByte("EmailNotify", shape.notify);
                account.SetByte("HideEmailBtn", shape.hideButton);
                account.SetByte("Accnt_ShowclientsIcons", shape.icons);
                XmppAccountSettings written;
                written.Load(&account.services, kAccount, kind);
                written.Save(&account.services, kAccount, kind);
                account.Command(C::ReloadSettings);
                account.Events();
                const auto stored = account.manager.Values();
                dialogs_test::Scripted<SettingsDialog> dialog(account);
                dialog.script = [&](auto& d) {
                    EXPECT_EQ(Text(Page(d, kAccountPage), 1015), shape.name);
                    EXPECT_EQ(Text(Page(d, kAccountPage), 1020), server);
                    windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                };
                EXPECT_EQ(dialog.Run(windows.Parent()), 1);
                EXPECT_TRUE(account.Events(E::ClearContacts).empty());
                EXPECT_EQ(ChangedKeys(stored, account.manager.Values()), std::vector<std::string>{});
            }
    }
}

TEST_F(XmppSettingsPanes, ANewPasswordGetsItsWebmailHashOverTheLoginAtThatMoment) {
    Open([&](SettingsDialog& d) {
        SetText(Page(d, kAccountPage), 1016, "n3w");
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    });
    const std::string text = "4KX.207pR.ZMQ=bT|alice@example.org|n3w";
    unsigned char expected[16];
    CMD5::Hash(text.data(), static_cast<unsigned int>(text.size()), expected);
    unsigned char stored[16] = {};
    unsigned int size = sizeof stored;
    ASSERT_TRUE(h.manager.GetAccountBlob(kAccount, U("Mail password hash"), stored, size));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), 16), std::string(reinterpret_cast<char*>(expected), 16));
}

// A new password goes over the stored one's mask however the user gets
// there, and is stored as typed with nothing of the mask; "Show password",
// off while the mask shows, then shows what was typed. Cleared and left
// empty, the field is the empty password.
TEST_F(XmppSettingsPanes, ANewPasswordOverTheMaskIsWhatWasTyped) {
    for (const auto& c : dialogs_test::SecretCases(u"n3w-pw")) {
        SCOPED_TRACE(c.how);
        h.SetValue("SrvLogPass", "secret");
        Reload();
        EXPECT_EQ(Open([&](SettingsDialog& d) {
                      dialogs_test::PasswordOverTheMask(Page(d, kAccountPage), 1016, 1017, c);
                      windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        EXPECT_EQ(Value("SrvLogPass"), c.secret);
    }
}

// Every flavour's account page takes a password typed after a tap in the
// mask as it was typed, and keeps the stored one when left alone.
TEST_F(XmppSettingsPanes, EveryFlavourStoresThePasswordTypedOverTheMask) {
    for (int kind = 0; kind < kJabberKindCount; ++kind) {
        const JabberFlavour& flavour = GetJabberFlavour(kind);
        SCOPED_TRACE(flavour.displayName ? CYolString(flavour.displayName).ToUtf8() : std::to_string(kind));
        const std::string server = flavour.domains[0] != nullptr ? CYolString(flavour.domains[0]).ToUtf8()
                                                                 : std::string("example.org");
        XmppTest::XmppAccountHarness account(kind);
        account.SetValue("SrvLogName", "alice@" + server);
        account.SetValue("SrvLogPass", "secret");
        account.Init();
        for (const char* typed : {static_cast<const char*>(nullptr), "n3w-pw"}) {
            dialogs_test::Scripted<SettingsDialog> dialog(account);
            dialog.script = [&](auto& d) {
                HWND field = GetDlgItem(Page(d, kAccountPage), 1016);
                EXPECT_EQ(dialogs_test::MaskOf(field), "**************");
                if (typed != nullptr)
                    dialogs_test::TapAndType(field, U(typed).ToU16());
                windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
            };
            EXPECT_EQ(dialog.Run(windows.Parent()), 1);
            CYolString stored;
            account.manager.GetAccountString(kAccount, U("SrvLogPass"), stored, false);
            EXPECT_EQ(stored.ToUtf8(), typed != nullptr ? typed : "secret");
        }
        account.Shutdown();
    }
}

TEST_F(XmppSettingsPanes, ClearingThePasswordOffersShowPasswordAndUncheckingSaveForgetsIt) {
    Open([&](SettingsDialog& d) {
        HWND account = Page(d, kAccountPage);
        // "Show password" and its label grey together while the stored
        // password is there.
        ASSERT_FALSE(Enabled(account, 1017));
        EXPECT_FALSE(Enabled(account, 1007));
        SetText(account, 1016, "");
        EXPECT_TRUE(Enabled(account, 1017));
        EXPECT_TRUE(Enabled(account, 1007));
        Click(account, 1018);
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    });
    EXPECT_EQ(Value("SrvLogPass"), "");
}

TEST_F(XmppSettingsPanes, UseSslSetsTheSslPortOnBothPages) {
    Open([&](SettingsDialog& d) {
        HWND account = Page(d, kAccountPage);
        HWND expert = Page(d, kExpertPage);
        Click(account, 1022);
        EXPECT_EQ(Text(account, 1021), "5223");
        EXPECT_EQ(Text(expert, 1021), "5223");
        Click(account, 1022);
        EXPECT_EQ(Text(account, 1021), "5222");
        EXPECT_EQ(Text(expert, 1021), "5222");
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

TEST_F(XmppSettingsPanes, APortThatIsNotOneIsRefusedOnItsFieldAndNothingIsStored) {
    const struct {
        int page;
        const char* typed;
    } cases[] = {{kAccountPage, "abc"}, {kAccountPage, "70000"}, {kAccountPage, "0"}, {kExpertPage, "52x"}};
    for (const auto& c : cases) {
        h.Events();
        Open([&](SettingsDialog& d) {
            HWND page = Page(d, c.page);
            if (c.page == kExpertPage)
                Click(page, 1006);
            SetText(page, 1021, c.typed);
            EXPECT_EQ(d.EndDialog(1), 0) << c.typed;
            EXPECT_EQ(GetFocus(), GetDlgItem(page, 1021)) << c.typed;
            EXPECT_EQ(d.GetCurTabId(), d.TabIdAt(c.page));
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
        const auto told = h.Events(E::ShowText);
        ASSERT_EQ(told.size(), 1u) << c.typed;
        EXPECT_EQ(told[0].text.ToUtf8(), "The port must be a number from 1 to 65535");
        EXPECT_EQ(Number("SrvConPort"), 0u) << "nothing was saved";
    }
}

// Nothing of the connection can change while the account connects or is on
// line: each locked check box greys with its label, so no row of the page
// reads as one the user may still set. Offline again, the pages open usable.
TEST_F(XmppSettingsPanes, AConnectedAccountsConnectionFieldsAreLockedUntilItIsOfflineAgain) {
    h.SetByte("SrvSpecBool2", 1);  // a manual host, so that its fields are usable offline
    Reload();
    // "Show password" (1017) and its label (1007) stay off for the stored
    // password in every phase.
    const std::vector<int> accountLocked = {1015, 1016, 1018, 1019, 1020, 1021, 1022, 1008, 1009};
    const std::vector<int> expertLocked = {1006, 1020, 1021, 1007, 1008, 1009};
    struct Phase {
        const char* what;
        std::function<void()> reach;
        bool locked;
    };
    const Phase phases[] = {
        {"connecting", [&] { h.SetStatus(Protocols::Online); }, true},
        {"offline before signing in", [&] { h.SetStatus(Protocols::Offline); }, false},
        {"online", [&] { GoOnline(""); }, true},
        {"offline again", [&] { h.SetStatus(Protocols::Offline); }, false},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.what);
        phase.reach();
        Open([&](SettingsDialog& d) {
            HWND account = Page(d, kAccountPage);
            for (int id : accountLocked)
                EXPECT_EQ(Enabled(account, id), !phase.locked) << "account page " << id;
            for (int id : {1017, 1007})
                EXPECT_FALSE(Enabled(account, id)) << "account page " << id;
            HWND expert = Page(d, kExpertPage);
            for (int id : expertLocked)
                EXPECT_EQ(Enabled(expert, id), !phase.locked) << "expert page " << id;
            // The file-transfer proxy may change at any time.
            for (int id : {1010, 1012, 1011})
                EXPECT_TRUE(Enabled(expert, id)) << id;
            if (phase.locked && std::string(phase.what) == "online") {
                windows.SaveGallery(d, "xmpp_account_page_online");
                d.SelectTab(d.TabIdAt(kExpertPage));
                windows.SaveGallery(d, "xmpp_expert_page_online");
            }
            windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
        });
        EXPECT_EQ(Value("SrvLogName"), "alice@example.org");
    }
}

TEST_F(XmppSettingsPanes, TheProgramsOwnServiceHasTheAdvancedPageWhichSaves) {
    XmppTest::XmppAccountHarness yol(JabberKindYol);
    yol.SetValue("SrvLogName", "bob");
    yol.Init();
    dialogs_test::Scripted<SettingsDialog> dialog(yol);
    dialog.script = [&](auto& d) {
        ASSERT_EQ(d.TabCount(), 3);
        EXPECT_EQ(Caption(d, 2), "Advanced");
        HWND advanced = Page(d, 2);
        EXPECT_TRUE(Checked(advanced, 1063));
        windows.SaveGallery(d, "xmpp_advanced_page");
        Click(advanced, 1063);
        Click(advanced, 1061);
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    };
    EXPECT_EQ(dialog.Run(windows.Parent()), 1);
    unsigned char hide = 0, notify = 1;
    yol.manager.GetAccountByte(XmppTest::XmppAccountHarness::kAccountId, U("HideEmailBtn"), hide);
    yol.manager.GetAccountByte(XmppTest::XmppAccountHarness::kAccountId, U("EmailNotify"), notify);
    EXPECT_EQ(hide, 1);
    EXPECT_EQ(notify, 0);
    yol.Shutdown();
}

}  // namespace
