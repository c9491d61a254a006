// An account whose server does not answer, on the real sockets service over
// loopback: a port nobody listens on, and a server that takes the
// connection but never says a word. Either way the account ends offline
// and the user is told why, instead of waiting in silence.

#include "LiveXmppAccount.h"
#include "LoopbackPort.h"
#include "WatchedClock.h"

#include <gtest/gtest.h>

namespace {

using XmppPeers::LiveXmppAccount;

class XmppUnansweredServer : public testing::Test {
protected:
    // Waits for the first text the account shows.
    std::string ShownText() {
        std::string text;
        account.Eventually([&] {
            for (const auto& e : account.manager.TakeEvents())
                if (e.event == Protocols::AccountEvent::ShowText && text.empty())
                    text = e.text.ToUtf8();
            return !text.empty();
        });
        return text;
    }

    LiveXmppAccount account;
    Protocols::TimerRequest signOnTimer{};
};

TEST_F(XmppUnansweredServer, APortNobodyListensOnShowsTheConnectFailure) {
    unsigned int port = 0;
    {
        YolTest::LoopbackPort closed(false);
        port = closed.port;
    }
    ASSERT_NE(port, 0u);
    account.Setup("alice@127.0.0.1", "pw", port, false);
    account.SetStatus(Protocols::Online);
    EXPECT_EQ(ShownText(), "Can't connect to 127.0.0.1: connection refused");
    EXPECT_TRUE(account.WaitForStatus(Protocols::Offline));
}

// Each reconnection to a server that stays down fails the same way: the
// user is told once, not at every attempt, and again once they ask anew.
TEST_F(XmppUnansweredServer, TheSameConnectFailureIsToldOnceUntilTheUserAsksAgain) {
    unsigned int port = 0;
    {
        YolTest::LoopbackPort closed(false);
        port = closed.port;
    }
    ASSERT_NE(port, 0u);
    account.Setup("alice@127.0.0.1", "pw", port, false);
    // The texts shown by one attempt, which ends with the status back at
    // offline; the sockets service reports the failure's text before the
    // connect result that ends it.
    auto textsOfAnAttempt = [&](bool reconnection) {
        account.Command(Protocols::AccountCommand::SetStatus,
                        new Services::CEventArg_Data<Protocols::Status>(Protocols::Online),
                        reconnection ? LiveXmppAccount::Arg(true) : nullptr);
        int texts = 0;
        bool ended = false;
        account.Eventually([&] {
            for (const auto& e : account.manager.TakeEvents()) {
                texts += e.event == Protocols::AccountEvent::ShowText;
                ended = ended || (e.event == Protocols::AccountEvent::StatusChanged &&
                                  e.status.status == Protocols::Offline);
            }
            return ended;
        });
        return ended ? texts : -1;
    };
    EXPECT_EQ(textsOfAnAttempt(false), 1);
    // As the reconnection wait does, the account asks itself again.
    EXPECT_EQ(textsOfAnAttempt(true), 0);
    EXPECT_EQ(textsOfAnAttempt(false), 1);
}

TEST_F(XmppUnansweredServer, AServerThatNeverAnswersIsGivenUpWithAText) {
    WatchedClock clock;
    YolTest::LoopbackPort silent(true);
    ASSERT_NE(silent.port, 0u);
    account.Setup("alice@127.0.0.1", "pw", silent.port, false);
    account.SetStatus(Protocols::Online);
    // Connected, the stream header sent: the sign-on waits, connecting.
    ASSERT_TRUE(account.Eventually([&] {
        for (const auto& e : account.manager.TakeEvents())
            if (e.event == Protocols::AccountEvent::SetTimer &&
                e.timer.info.callback == &CJabberAccount::SignOnTimedOut)
                signOnTimer = e.timer;
        return signOnTimer.info.callback != nullptr;
    }));
    EXPECT_EQ(account.GetStatus(), Protocols::Connecting);

    // The time-out counts the server's silence.
    clock.Advance(CJabberAccount::kSignOnTimeoutMs);
    account.services.SendEvent(account.account->GetClientId(), Protocols::TimerServiceGuid,
                               Protocols::TimerEvent::Fire,
                               new Services::CEventArg_Data<Protocols::TimerRequest>(signOnTimer), nullptr, true);
    EXPECT_EQ(ShownText(), "The server does not answer");
    EXPECT_EQ(account.GetStatus(), Protocols::Offline);
}

}  // namespace
