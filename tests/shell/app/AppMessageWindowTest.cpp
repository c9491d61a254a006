// The program's own message window behind the application: it is made for
// the first chat, never for a question about one, so that a contact's
// status or name arriving before any chat leaves the keys where the user
// has them.

#include "AppTestSupport.h"
#include "CContactList.h"
#include "CEventArg.h"
#include "CYolProgramMessageWindows.h"
#include "ProtocolRecords.h"

#include "Controls/Control.h"
#include "WindowSystem/WindowFocus.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace AppTest;
namespace Msg = UI::AppMsg;

using AppMessageWindow = AppFixture;

TEST_F(AppMessageWindow, ATabsStatusOrNameBeforeAnyChatMakesNoWindowAndLeavesTheKeys) {
    UI::CYolProgramMessageWindows windows(ports);
    Start(&windows);
    // Without an account the start opened the preferences, which made the
    // window to hear of their changes: let go, as before the first chat.
    windows.Release();
    // A window over the list has the keys, as the main menu or a dialog has.
    const HWND over = CreateWindowEx(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, app->GetWindow(),
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(over, nullptr);
    SetFocus(over);
    ASSERT_EQ(GetFocus(), over);

    constexpr unsigned int kContact = 0x80000001;
    CYolArray<unsigned int> icons;
    icons.Add(5);
    SendToApp(Msg::TabIcons, kContact, reinterpret_cast<LPARAM>(&icons));
    CYolString title(u"Bob");
    SendToApp(Msg::TabTitle, kContact, reinterpret_cast<LPARAM>(&title));
    Services::CEventArg_Data<unsigned int> acknowledged(kContact);
    SendToApp(Msg::MessageAcknowledged, reinterpret_cast<WPARAM>(&acknowledged),
              reinterpret_cast<LPARAM>(&acknowledged));
    Platform::PumpMessages();

    EXPECT_EQ(windows.Window(), nullptr);
    EXPECT_EQ(GetFocus(), over);
    DestroyWindow(over);
    app.reset();
}

// The first chat makes the window; its tab then follows the contact's changes.
TEST_F(AppMessageWindow, TheFirstChatMakesTheWindowAndItsTabFollowsTheContact) {
    UI::CYolProgramMessageWindows windows(ports);
    Start(&windows);
    windows.Release();
    ASSERT_EQ(windows.Window(), nullptr);
    CYolArray<unsigned int> icons;
    icons.Add(3);
    windows.AddTab(7, CYolString(u"Bob"), icons);
    ASSERT_NE(windows.Window(), nullptr);
    EXPECT_TRUE(windows.IsTabOpen(7));
    const CYolString renamed(u"Robert");
    SendToApp(Msg::TabTitle, 7, reinterpret_cast<LPARAM>(&renamed));
    EXPECT_NE(windows.Command("tabs").find("7:Robert"), std::string::npos) << windows.Command("tabs");
    app.reset();
}

// A notice (a status text, a wake-up) opens its chat, but never over a menu,
// dialog or picker the user is in: it goes into its tab, or waits for it
// with a notification, and the keys stay where they are. A transfer's
// report leaves the transfers window behind then too.
TEST_F(AppMessageWindow, WhatArrivesLeavesTheKeysInTheMenuOverTheChatOrTheList) {
    UI::CYolProgramMessageWindows windows(ports);
    Start(&windows);
    app->Prefs().CLMeta = 0;
    auto notice = [&](unsigned int contact, const char* text) {
        Protocols::MessageInfo message;
        message.contactId = contact;
        message.messageId = contact + 100;
        message.kind = Protocols::MessageKind::Notice;
        message.flags = 9;
        message.text = CYolString::FromUtf8(text);
        Services::CEventArg_Data<unsigned int> from(contact);
        Services::CEventArg_Data<Protocols::MessageInfo> arg(message);
        ports.calls.clear();
        SendToApp(Msg::MessageReceived, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&arg));
        Platform::PumpMessages();
    };
    auto menuOver = [](HWND owner) {
        const HWND menu = CreateWindowEx(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, owner, nullptr,
                                         nullptr, nullptr);
        SetFocus(menu);
        return menu;
    };

    {
        SCOPED_TRACE("the chat's menu");
        windows.AddTab(7, CYolString(u"Bob"), CYolArray<unsigned int>());
        windows.SelectTab(7);
        windows.Show(true);
        const HWND menu = menuOver(windows.Window());
        ASSERT_EQ(GetActiveWindow(), menu);
        notice(7, "Happy to chat");
        EXPECT_EQ(GetActiveWindow(), menu);
        EXPECT_EQ(GetFocus(), menu);
        EXPECT_NE(windows.Command("tab-text 7").find("Happy to chat"), std::string::npos);
        // The tab shows under the menu: nothing else tells of it.
        EXPECT_TRUE(ports.Starting("ShowIncomingMessage").empty());
        DestroyWindow(menu);
    }
    {
        SCOPED_TRACE("the main menu over the list");
        windows.Show(false);
        const HWND menu = menuOver(app->GetWindow());
        ASSERT_EQ(GetActiveWindow(), menu);
        notice(8, "Wake up");
        EXPECT_EQ(GetActiveWindow(), menu);
        EXPECT_EQ(GetFocus(), menu);
        EXPECT_FALSE(windows.IsTabOpen(8));
        ASSERT_FALSE(app->PendingMessages().empty());
        EXPECT_EQ(app->PendingMessages().back().tab, 8u);
        EXPECT_TRUE(ports.Has("ShowIncomingMessage 108 9 8 Wake up")) << ports.calls.size();
        // The notification's "Open" opens the chat with it.
        app->OnNotificationAnswer(108, 1);
        EXPECT_TRUE(windows.IsTabOpen(8));
        EXPECT_NE(windows.Command("tab-text 8").find("Wake up"), std::string::npos);
        windows.Show(false);

        const HWND again = menuOver(app->GetWindow());
        Protocols::FTProgress progress;
        progress.contactId = 8;
        progress.fileName = CYolString(u"a.bin");
        progress.state = 1;
        progress.activate = 1;
        Services::CEventArg_Data<unsigned int> account(3);
        Services::CEventArg_Data<Protocols::FTProgress> report(progress);
        ports.calls.clear();
        SendToApp(Msg::FileTransfer, reinterpret_cast<WPARAM>(&account), reinterpret_cast<LPARAM>(&report));
        EXPECT_TRUE(ports.Has("HandleTransferEvent 1 held"));
        EXPECT_EQ(GetFocus(), again);
        DestroyWindow(again);
        DestroyWindow(menu);
    }
    {
        SCOPED_TRACE("nothing open over the list");
        ASSERT_EQ(GetActiveWindow(), app->GetWindow());
        notice(9, "Away");
        EXPECT_TRUE(windows.IsTabInFront(9));
    }
    app.reset();
}

using AppChatOnXmpp = AppXmppFixture;

// What the user sends while the account that would carry it is not
// connected is kept back by the list: the chat says so at once, naming that
// account and why, and the text stays in the editor for the next try.
TEST_F(AppChatOnXmpp, AMessageKeptBackIsToldInTheChatByItsAccountAndStaysInTheEditor) {
    UI::CYolProgramMessageWindows windows(ports);
    Start(&windows);
    app->Prefs().CLMeta = 0;
    const unsigned int account = AddXmppAccount("alice@localhost");
    CL::CContactList* model = static_cast<CL::CContactList*>(services.GetService(ContactListGuid));
    ASSERT_NE(model, nullptr);
    const unsigned int bob = model->AddContact(account, 0);
    ASSERT_NE(bob, 0u);
    windows.AddTab(bob, CYolString(u"bob"), CYolArray<unsigned int>());
    const std::string tab = std::to_string(bob);

    EXPECT_EQ(windows.Command("send " + tab + " hello"), "ERR not sent");
    EXPECT_EQ(windows.Command("editor-text " + tab), "OK hello");
    EXPECT_NE(windows.Command("tab-text " + tab).find("Not sent: the account XMPP(Jabber) alice@localhost is offline"),
              std::string::npos)
        << windows.Command("tab-text " + tab);

    // A server that takes the connection and never answers holds the
    // account at connecting, for the sign-on's half a minute.
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(server, 1), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);
    Protocols::CProtocolsManager& manager = *Core::g_protocolsManager;
    manager.SetAccountString(account, CYolString(u"SrvLogPass"), CYolString(u"secret"), true);
    const unsigned char manual = 1;
    manager.SetAccountByte(account, CYolString(u"SrvSpecBool2"), manual);
    manager.SetAccountString(account, CYolString(u"SrvSpecString2"), CYolString(u"127.0.0.1"), false);
    manager.SetAccountDword(account, CYolString(u"SrvSpecDword2"), ntohs(address.sin_port));
    manager.ReloadAccountSettings(account);
    manager.SetStatus(account, Protocols::Online);
    EXPECT_TRUE(PumpUntil([&] {
        Protocols::Status status = Protocols::Offline;
        return manager.GetStatus(account, status) == 0 && status == Protocols::Connecting;
    }));
    EXPECT_EQ(windows.Command("send " + tab), "ERR not sent");
    EXPECT_EQ(windows.Command("editor-text " + tab), "OK hello");
    EXPECT_NE(windows.Command("tab-text " + tab).find("Not sent: the account XMPP(Jabber) alice@localhost is connecting"),
              std::string::npos)
        << windows.Command("tab-text " + tab);
    app.reset();
    close(server);
}

}  // namespace
