// An OSCAR account whose login server does not answer, on the real sockets
// service over loopback: a port nobody listens on, and a server that takes
// the connection but never sends a frame. Either way the account ends
// offline and the user is told why.

#include "LiveRuvAccount.h"
#include "LoopbackPort.h"
#include "WatchedClock.h"

#include <gtest/gtest.h>

namespace {

using RuvPeers::LiveRuvAccount;

TEST(RuvUnansweredServer, APortNobodyListensOnShowsTheConnectFailure) {
    unsigned int port = 0;
    {
        YolTest::LoopbackPort closed(false);
        port = closed.port;
    }
    ASSERT_NE(port, 0u);
    LiveRuvAccount account;
    account.Setup("100200", "secret", port);
    account.SetStatus(Protocols::Online);
    EXPECT_TRUE(account.WaitForText("Can't connect to 127.0.0.1: connection refused"));
    EXPECT_TRUE(account.WaitForStatus(Protocols::Offline));
}

TEST(RuvUnansweredServer, AServerThatNeverAnswersIsGivenUpWithAText) {
    WatchedClock clock;
    YolTest::LoopbackPort silent(true);
    ASSERT_NE(silent.port, 0u);
    LiveRuvAccount account;
    account.Setup("100200", "secret", silent.port);
    account.SetStatus(Protocols::Online);
    // Connected: the sign-on waits for the server's first frame, connecting.
    Protocols::TimerRequest signOn{};
    ASSERT_TRUE(account.Eventually([&] {
        for (const auto& e : account.manager.TakeEvents())
            if (e.event == Protocols::AccountEvent::SetTimer && e.timer.info.callback == &CRuvAccount::SignOnTimedOut)
                signOn = e.timer;
        return signOn.info.callback != nullptr;
    }));
    EXPECT_EQ(account.GetStatus(), Protocols::Connecting);

    // The time-out counts the server's silence.
    clock.Advance(CRuvAccount::kSignOnTimeoutMs);
    account.services.SendEvent(account.account->GetClientId(), Protocols::TimerServiceGuid,
                               Protocols::TimerEvent::Fire,
                               new Services::CEventArg_Data<Protocols::TimerRequest>(signOn), nullptr, true);
    EXPECT_TRUE(account.WaitForText("The server does not answer"));
    EXPECT_EQ(account.GetStatus(), Protocols::Offline);
}

}  // namespace
