// A server that stays away fails every automatic reconnection the same way:
// the user hears of it once, and again only after the account got in or the
// user changed its status or settings.

#include "CAccount.h"
#include "CYolClock.h"
#include "PluginTestSupport.h"
#include "RunningAccount.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

using Protocols::Status;

namespace {

// An account whose every login meets the server's state: up, it comes
// online; gone, the failure is told and a reconnection waits.
class OutageAccount : public RunningAccount<OutageAccount> {
public:
    using RunningAccount::RunningAccount;

    // A session that was online loses its server.
    void LoseServer() {
        serverUp = false;
        Run([](OutageAccount& a) { a.Fail("the connection is lost"); });
    }

    std::atomic<bool> serverUp{false};
    WaitableLog<Status> attempts;

protected:
    int SetStatus(Status value) override {
        return SetStatusWith(
            value,
            [this](Status wanted) {
                const size_t number = attempts.Items().size() + 1;
                status.BeginLogin(wanted);
                if (serverUp) {
                    status.Show(wanted);
                    ReportStatus(wanted);
                } else {
                    Fail("attempt " + std::to_string(number) + " failed");
                }
                // Logged last: a test that saw it may move the clock, and
                // the wait is armed by then.
                attempts.Add(wanted);
                return 0;
            },
            [this] {
                status.Drop();
                status.ShowOffline();
            });
    }

private:
    void Fail(const std::string& what) {
        ShowConnectFailure(CYolString::FromUtf8(what));
        status.Drop();
        if (status.ShowOffline())
            ReportStatus(Protocols::Offline);
        status.WaitToReconnect(CYolClock::Current().TickCount64() + reconnectDelay);
    }
};

class ConnectFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = CYolClock::Install(&clock);
        account = new OutageAccount(&rig.services, 0x10000002, rig.managerKey);
        account->SetProtocolId(RuvProtocolGuid);
    }
    void TearDown() override {
        rig.services.SendEvent(account->GetClientId(), ProtocolsManagerGuid,
                               Protocols::AccountCommand::SetStatus, Arg(Protocols::Offline), nullptr, true);
        account->Destroy();
        CYolClock::Install(previous);
    }

    // What the program does when the user picks a status or saves the
    // account's settings.
    void UserSetsStatus(Status value) {
        rig.services.SendEvent(account->GetClientId(), ProtocolsManagerGuid,
                               Protocols::AccountCommand::SetStatus, Arg(value), nullptr, false);
    }
    void UserSavesSettings() {
        rig.services.SendEvent(account->GetClientId(), ProtocolsManagerGuid,
                               Protocols::AccountCommand::ReloadSettings, nullptr, nullptr, false);
    }
    // The reconnection's wait runs out; its attempt is made.
    void Reconnection() {
        const size_t made = account->attempts.Items().size();
        clock.Advance(Protocols::CAccount::DefaultReconnectDelay);
        ASSERT_TRUE(account->attempts.WaitFor(made + 1, std::chrono::seconds(2))) << "no attempt " << made + 1;
    }
    void Attempted(size_t count) {
        ASSERT_TRUE(account->attempts.WaitFor(count, std::chrono::seconds(2))) << "no attempt " << count;
    }

    // The texts the program was given to show, once a last one sent after
    // everything else has arrived: the manager's queue keeps the order.
    std::vector<std::string> Told() {
        const std::string marker = "end " + std::to_string(++markers);
        account->Run([&](OutageAccount& a) { a.ShowText(CYolString::FromUtf8(marker)); });
        std::vector<std::string> told;
        EXPECT_TRUE(WaitUntil([&] {
            told.clear();
            for (const ReceivedEvent& e : rig.manager.Events())
                if (e.event == Protocols::AccountEvent::ShowText)
                    told.push_back(e.text.ToUtf8());
            return !told.empty() && told.back() == marker;
        }));
        std::erase_if(told, [](const std::string& text) { return text.rfind("end ", 0) == 0; });
        return told;
    }
    int markers = 0;

    CYolManualClock clock{5000000};
    CYolClock* previous = nullptr;
    PluginRig rig;
    OutageAccount* account = nullptr;
};

TEST_F(ConnectFailureTest, AnOutageIsToldOnceUntilTheAccountGetsInOrTheUserActs) {
    UserSetsStatus(Protocols::Online);
    Attempted(1);
    for (int i = 0; i < 3; ++i)
        Reconnection();
    EXPECT_EQ(Told(), std::vector<std::string>{"attempt 1 failed"}) << "the reconnections fail without a word";

    // The server back: the reconnection gets in; a later outage is news.
    account->serverUp = true;
    Reconnection();
    account->LoseServer();
    Reconnection();
    Reconnection();
    EXPECT_EQ(Told(), (std::vector<std::string>{"attempt 1 failed", "the connection is lost"}));

    // The user asks for a status while it waits: that attempt's failure is
    // told, the reconnections after it are not.
    UserSetsStatus(Protocols::Away);
    Attempted(8);
    Reconnection();
    EXPECT_EQ(account->attempts.Items().back(), Protocols::Away) << "the reconnection restores the user's status";
    // New settings (another server, say) make the next failure news too.
    UserSavesSettings();
    Reconnection();
    Reconnection();
    EXPECT_EQ(Told(), (std::vector<std::string>{"attempt 1 failed", "the connection is lost", "attempt 8 failed",
                                                "attempt 10 failed"}));
}

}  // namespace
