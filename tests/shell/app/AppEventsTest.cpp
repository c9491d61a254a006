// The "GUI" events client: the status lists it fills in place, and what the
// core's events turn into once the UI thread has them.

#include "AppTestSupport.h"
#include "CYolWMCL_StatusBar.h"
#include "CEventArg.h"
#include "CSocketsManager.h"
#include "ContactListEvents.h"
#include "ProtocolsManagerEvents.h"
#include "YolGuids.h"

namespace {

using namespace AppTest;
using Services::CEventArg_Data;
namespace PM = Protocols::ProtocolsManagerEvent;
namespace CLE = CL::ContactListEvent;

class AppEvents : public AppFixture {
protected:
    void Event(const YOL_GUID& channel, int event, Services::CEventArg* a, Services::CEventArg* b) {
        app->OnEvent(channel, event, a, b);
        Platform::PumpMessages();
    }
};

std::string Entry(const Protocols::StatusInfo& info) {
    return std::to_string(info.status) + " " + info.name.ToUtf8() + " " + Icons(info.icon);
}

TEST_F(AppEvents, FillsTheGlobalStatusListInMenuOrder) {
    Start();
    CYolString caption;
    CYolArray<Protocols::StatusInfo> list;
    CEventArg_Data<CYolString*> a(&caption);
    CEventArg_Data<CYolArray<Protocols::StatusInfo>*> b(&list);
    Event(ProtocolsManagerGuid, PM::StatusList, &a, &b);
    EXPECT_EQ(caption.ToUtf8(), "Global status");
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.push_back(Entry(list[i]));
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries[0], "5 Free for Chat {13,6}");
    EXPECT_EQ(entries[10], "2 Online {13}");
    EXPECT_EQ(entries[12], "4 Invisible for All {15,7}");
    EXPECT_EQ(entries[13], "1 Connecting {11}");
    EXPECT_EQ(entries[14], "0 Offline {12}");
}

TEST_F(AppEvents, FillsTheContactStatusListByNumber) {
    Start();
    CYolArray<Protocols::StatusInfo> list;
    CEventArg_Data<CYolArray<Protocols::StatusInfo>*> a(&list);
    Event(ContactListGuid, CLE::FillStatusList, &a, nullptr);
    const char* expected[] = {"{12}",   "{14}",   "{13}",   "{13,7}", "{13,7}", "{13,6}",  "{13,5}", "{13,3}",
                              "{13,0}", "{13,1}", "{13,8}", "{13,2}", "{13,9}", "{13,10}", "{13,4}"};
    ASSERT_EQ(list.Count(), 15);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(static_cast<int>(list[i].status), i);
        EXPECT_TRUE(list[i].name.IsEmpty());
        EXPECT_EQ(Icons(list[i].icon), expected[i]) << i;
    }
}

TEST_F(AppEvents, TypingShowsThePenOnTheOpenTab) {
    Start();
    ports.openTabs.insert(0x1001);
    ports.calls.clear();
    CEventArg_Data<unsigned int> contact(0x1001);
    CEventArg_Data<bool> typing(false);  // zero while the contact types
    Event(ContactListGuid, CLE::ContactTyping, &contact, &typing);
    EXPECT_EQ(ports.calls, std::vector<std::string>{"SetTabIcons 4097 {53}"});
}

TEST_F(AppEvents, GlobalStatusUpdatesTheTrayAndTheFirstConnectedAccountStartsTheSessionsVersionCheck) {
    Start();
    ports.calls.clear();
    Protocols::StatusInfo online(Protocols::Online, CYolString());
    online.icon.Add(13);
    CEventArg_Data<int> global(0);
    CEventArg_Data<Protocols::StatusInfo> status(online);
    Event(ProtocolsManagerGuid, PM::StatusChanged, &global, &status);
    EXPECT_EQ(ports.calls, std::vector<std::string>{"UpdateTray"});
    ports.calls.clear();
    CEventArg_Data<int> account(7);
    Event(ProtocolsManagerGuid, PM::StatusChanged, &account, &status);
    EXPECT_EQ(ports.calls, std::vector<std::string>{"StartVersionCheck"});
    ports.calls.clear();
    Protocols::StatusInfo connecting(Protocols::Connecting, CYolString());
    CEventArg_Data<Protocols::StatusInfo> status2(connecting);
    Event(ProtocolsManagerGuid, PM::StatusChanged, &account, &status2);
    EXPECT_TRUE(ports.calls.empty());
    // Another account signing on, and the first one back after a lost
    // connection, ask nothing more.
    CEventArg_Data<int> other(8);
    Event(ProtocolsManagerGuid, PM::StatusChanged, &other, &status);
    Event(ProtocolsManagerGuid, PM::StatusChanged, &account, &status);
    EXPECT_TRUE(ports.calls.empty());
}

// A dead proxy fails every account alike: one warning names the proxy for
// all of them, as each account tells a failure once until it gets in or is
// asked again. Other failures stay each account's own.
TEST_F(AppEvents, OneWarningNamesAProxyThatNoAccountCanReach) {
    Start();
    ports.calls.clear();
    Sockets::ProxyFailure dead;
    dead.proxy = u"127.0.0.1:3128";
    dead.reason = u"connection refused";
    dead.text = u"Can't connect to proxy server 127.0.0.1:3128: connection refused";
    const std::string shown =
        "Account warning The proxy server 127.0.0.1:3128 cannot be reached: connection refused. No account connects until it "
        "can.";
    CEventArg_Data<Sockets::ProxyFailure> failure(dead);
    CEventArg_Data<CYolString> text(dead.text);
    const auto tell = [&](unsigned int id) {
        CEventArg_Data<unsigned int> account(id);
        Event(SocketsManagerGuid, Sockets::ProxyUnreachable, &failure, nullptr);
        Event(ProtocolsManagerGuid, PM::ShowText, &account, &text);
    };
    tell(7);
    tell(8);
    tell(9);
    EXPECT_EQ(ports.calls, (std::vector<std::string>{shown, "RaiseAlert 3"})) << "one warning for three accounts";
    ports.calls.clear();
    tell(8);
    EXPECT_EQ(ports.calls, (std::vector<std::string>{shown, "RaiseAlert 3"})) << "told again: asked to connect again";
    ports.calls.clear();
    tell(7);
    EXPECT_TRUE(ports.calls.empty());
    Protocols::StatusInfo online(Protocols::Online, CYolString());
    CEventArg_Data<int> connected(9);
    CEventArg_Data<Protocols::StatusInfo> status(online);
    Event(ProtocolsManagerGuid, PM::StatusChanged, &connected, &status);
    ports.calls.clear();
    tell(9);
    EXPECT_EQ(ports.calls, (std::vector<std::string>{shown, "RaiseAlert 3"})) << "dead again after an account got in";
    ports.calls.clear();
    CEventArg_Data<unsigned int> account(7);
    CEventArg_Data<CYolString> server(CYolString(u"Can't connect to 127.0.0.1: connection refused"));
    Event(ProtocolsManagerGuid, PM::ShowText, &account, &server);
    EXPECT_EQ(ports.calls,
              (std::vector<std::string>{"Account warning Can't connect to 127.0.0.1: connection refused", "RaiseAlert 3"}));
}

// The status bar holds the cells an account adds and no other, so the
// indexes by which the account changes and removes them are its own: a
// cell the bar added for it would push every one of them along (a stale
// offline picture beside the real status, a mail icon removed in place of
// another).
TEST_F(AppEvents, AnAccountsStatusBarCellsAreTheOnesItAdds) {
    Start();
    UI_CL::CYolWMCL_StatusBar& bar = *app->StatusBar();
    auto cells = [&bar](unsigned int account) {
        int count = 0;
        POINT at;
        while (bar.GetIconPosition(account, count, at))
            ++count;
        return count;
    };
    CEventArg_Data<unsigned int> account(7);
    Event(ProtocolsManagerGuid, PM::AccountAdded, &account, nullptr);
    EXPECT_EQ(cells(7), 0);
    CYolArray<unsigned int> status, mail;
    status.Add(12);
    mail.Add(40);
    CEventArg_Data<CYolArray<unsigned int>> statusIcon(status), mailIcon(mail);
    Event(ProtocolsManagerGuid, PM::AddStatusIcon, &account, &statusIcon);
    Event(ProtocolsManagerGuid, PM::AddStatusIcon, &account, &mailIcon);
    EXPECT_EQ(cells(7), 2);
    CEventArg_Data<int> mailIndex(1);
    Event(ProtocolsManagerGuid, PM::RemoveStatusIcon, &account, &mailIndex);
    EXPECT_EQ(cells(7), 1) << "the status icon stays";
}

TEST_F(AppEvents, LoadingTextsShowOnlyWhileTheSplashIsOpen) {
    Start();
    ports.calls.clear();
    Event(ProtocolsManagerGuid, PM::AccountsLoading, nullptr, nullptr);
    EXPECT_TRUE(ports.calls.empty());
    ports.splashOpen = true;
    ports.splash = app->GetWindow();  // any window stands for the splash
    Event(ProtocolsManagerGuid, PM::AccountsLoading, nullptr, nullptr);
    Event(ProtocolsManagerGuid, PM::MetacontactsLoading, nullptr, nullptr);
    EXPECT_EQ(ports.calls, (std::vector<std::string>{"SetSplashText Accounts loading...",
                                                     "SetSplashText Metacontacts loading..."}));
}

TEST_F(AppEvents, EventsOfOtherChannelsAreIgnored) {
    Start();
    ports.calls.clear();
    CEventArg_Data<unsigned int> id(1);
    EXPECT_EQ(app->OnEvent(DatabaseGuid, 1, &id, nullptr), 0);
    EXPECT_EQ(app->OnEvent(ContactListGuid, 99, &id, nullptr), 0);
    Platform::PumpMessages();
    EXPECT_TRUE(ports.calls.empty());
}

}  // namespace
