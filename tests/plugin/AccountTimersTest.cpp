// Timers an account asks the program for: the request it sends, the call-back
// running on the account's own queue thread when the timer service posts the
// fire back, re-arming, stopping, and fires that arrive too late.

#include "CAccount.h"
#include "PluginTestSupport.h"
#include "RunningAccount.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// An account whose timer call-backs record where and how often they ran; the tests pass the
// account itself as their context.
class TimerAccount : public RunningAccount<TimerAccount> {
public:
    using RunningAccount::RunningAccount;

    // Reads id only after Run returns, so it relies on Run having executed the lambda on the queue
    // thread by then.
    std::thread::id QueueThread() {
        std::thread::id id;
        Run([&](TimerAccount&) { id = std::this_thread::get_id(); });
        return id;
    }

    // Records the calling thread and answers nextDelay: a non-zero answer asks for the timer again
    // after that many milliseconds, and 0 ends it.
    static unsigned int Tick(void* context) {
        auto* self = static_cast<TimerAccount*>(context);
        self->ticks.push_back(std::this_thread::get_id());
        return self->nextDelay;
    }
    // Counts its runs and always answers 0, so it is never re-armed.
    static unsigned int Tock(void* context) {
        ++static_cast<TimerAccount*>(context)->tocks;
        return 0;
    }

    // Touched only on the account's thread, read by the test between sends.
    std::vector<std::thread::id> ticks;
    int tocks = 0;
    unsigned int nextDelay = 0;
};

// Whole seconds between now and the fire time; a second boundary passing in between makes 120000
// ms read as 119 or 120.
unsigned int SecondsFromNow(Protocols::TimerRequest request) {
    CYolTime now;
    return request.fireTime.GetUnixTime() - now.GetUnixTime();
}

class AccountTimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        account = new TimerAccount(&rig.services, 0x10000001, rig.managerKey);
        account->SetProtocolId(RuvProtocolGuid);
    }
    void TearDown() override {
        if (account != nullptr)
            account->Destroy();
    }

    // The n-th event the manager got (0-based), once it has come.
    ReceivedEvent Nth(size_t n) {
        // When the event never comes, the test fails and a default ReceivedEvent is returned
        // instead of indexing past the end.
        EXPECT_TRUE(rig.manager.WaitFor(n + 1));
        auto events = rig.manager.Events();
        return n < events.size() ? events[n] : ReceivedEvent{};
    }

    // What the timer service does when a request comes due.
    int Fire(const Protocols::TimerRequest& request) {
        // Delivers a fresh copy of the request to the account's client as a Fire on the timer
        // channel; the tests see 1 when it is delivered and -2 once the account is destroyed.
        return rig.services.SendEvent(request.clientId, Protocols::TimerServiceGuid, Protocols::TimerEvent::Fire,
                                      rig.factory.NewTimerRequest(request), nullptr, false);
    }

    void Settle() {
        // An empty job queued behind anything already sent, so when Run returns the earlier fire
        // has been handled.
        account->Run([](TimerAccount&) {});
    }

    PluginRig rig;
    TimerAccount* account = nullptr;
};

TEST_F(AccountTimersTest, StartTimerSendsARequestTheTimerServiceCanServe) {
    bool sent = false;
    account->Run([&](TimerAccount& a) { sent = a.StartTimer(120000, TimerAccount::Tick, &a); });
    EXPECT_TRUE(sent);

    ReceivedEvent got = Nth(0);
    EXPECT_EQ(got.channel, RuvProtocolGuid);
    EXPECT_EQ(got.event, Protocols::AccountEvent::SetTimer);
    EXPECT_EQ(got.accountId, 0x10000001u);
    ASSERT_TRUE(got.timerRequest);
    EXPECT_EQ(got.timerRequest->clientId, account->GetClientId());
    EXPECT_EQ(got.timerRequest->info.callback, &TimerAccount::Tick);
    EXPECT_EQ(got.timerRequest->info.context, account);
    EXPECT_NE(got.timerRequest->requestId, 0u);
    unsigned int seconds = SecondsFromNow(*got.timerRequest);
    EXPECT_GE(seconds, 119u);
    EXPECT_LE(seconds, 120u);
}

TEST_F(AccountTimersTest, PartsOfASecondRoundUp) {
    account->Run([](TimerAccount& a) { a.StartTimer(1500, TimerAccount::Tick, &a); });
    // 1500 ms is taken up to 2 s, and reading it back may lose a second, so 1 or 2 passes.
    unsigned int seconds = SecondsFromNow(*Nth(0).timerRequest);
    EXPECT_GE(seconds, 1u);
    EXPECT_LE(seconds, 2u);
}

TEST_F(AccountTimersTest, TheCallbackRunsOnTheAccountsQueueThread) {
    account->Run([](TimerAccount& a) { a.StartTimer(1000, TimerAccount::Tick, &a); });
    Protocols::TimerRequest request = *Nth(0).timerRequest;

    // The test thread fires, yet the tick must come from the queue thread, which differs from the
    // test's.
    ASSERT_EQ(Fire(request), 1);
    Settle();
    ASSERT_EQ(account->ticks.size(), 1u);
    EXPECT_EQ(account->ticks[0], account->QueueThread());
    EXPECT_NE(account->ticks[0], std::this_thread::get_id());
}

TEST_F(AccountTimersTest, ANonZeroAnswerAsksForTheTimerAgain) {
    account->nextDelay = 30000;
    account->Run([](TimerAccount& a) { a.StartTimer(1000, TimerAccount::Tick, &a); });
    Protocols::TimerRequest first = *Nth(0).timerRequest;

    Fire(first);
    // The re-arm comes from Tick's answer, so waiting for a second event waits for the call-back
    // to have run.
    ReceivedEvent again = Nth(1);
    EXPECT_EQ(again.event, Protocols::AccountEvent::SetTimer);
    ASSERT_TRUE(again.timerRequest);
    EXPECT_NE(again.timerRequest->requestId, first.requestId);
    EXPECT_EQ(again.timerRequest->info, first.info);
    unsigned int seconds = SecondsFromNow(*again.timerRequest);
    EXPECT_GE(seconds, 29u);
    EXPECT_LE(seconds, 30u);

    // The answer 0 ends it: the next thing the manager hears is unrelated.
    account->nextDelay = 0;
    Fire(*again.timerRequest);
    // Sent after the last fire on the same queue: had 0 re-armed, the third event would be a Tick
    // SetTimer rather than this one.
    account->Run([](TimerAccount& a) { a.StartTimer(5000, TimerAccount::Tock, &a); });
    ReceivedEvent next = Nth(2);
    ASSERT_TRUE(next.timerRequest);
    EXPECT_EQ(next.timerRequest->info.callback, &TimerAccount::Tock);
    EXPECT_EQ(account->ticks.size(), 2u);
}

TEST_F(AccountTimersTest, StopTimerSendsKillAndIgnoresAFireAlreadyOnItsWay) {
    account->Run([](TimerAccount& a) { a.StartTimer(1000, TimerAccount::Tick, &a); });
    Protocols::TimerRequest request = *Nth(0).timerRequest;

    bool stopped = false;
    bool stoppedAgain = true;
    account->Run([&](TimerAccount& a) {
        stopped = a.StopTimer(TimerAccount::Tick, &a);
        // The first stop forgets the timer, so a second stop of the same pair finds nothing and
        // answers false.
        stoppedAgain = a.StopTimer(TimerAccount::Tick, &a);
    });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(stoppedAgain);
    ReceivedEvent kill = Nth(1);
    EXPECT_EQ(kill.event, Protocols::AccountEvent::KillTimer);
    ASSERT_TRUE(kill.timerInfo);
    EXPECT_EQ(kill.timerInfo->callback, &TimerAccount::Tick);
    EXPECT_EQ(kill.timerInfo->context, account);

    // This request was already out when the kill went; its fire must run nothing and send nothing,
    // leaving only the two events so far.
    Fire(request);
    Settle();
    EXPECT_TRUE(account->ticks.empty());
    EXPECT_EQ(rig.manager.Events().size(), 2u);
}

TEST_F(AccountTimersTest, StartingARunningTimerReplacesIt) {
    account->Run([](TimerAccount& a) { a.StartTimer(1000, TimerAccount::Tick, &a); });
    Protocols::TimerRequest old = *Nth(0).timerRequest;
    account->Run([](TimerAccount& a) { a.StartTimer(60000, TimerAccount::Tick, &a); });
    // Restarting a running pair sends KillTimer first, then the new SetTimer as the third event.
    EXPECT_EQ(Nth(1).event, Protocols::AccountEvent::KillTimer);
    Protocols::TimerRequest replacement = *Nth(2).timerRequest;

    // The old request's fire no longer matches the running timer and is dropped.
    Fire(old);
    Settle();
    EXPECT_TRUE(account->ticks.empty());
    Fire(replacement);
    Settle();
    EXPECT_EQ(account->ticks.size(), 1u);
    // A fire delivered twice runs once.
    Fire(replacement);
    Settle();
    EXPECT_EQ(account->ticks.size(), 1u);
}

TEST_F(AccountTimersTest, TimersAreRefusedOffTheAccountsThread) {
    // Called from the test thread, so both are refused and nothing is sent.
    EXPECT_FALSE(account->StartTimer(1000, TimerAccount::Tick, account));
    EXPECT_FALSE(account->StopTimer(TimerAccount::Tick, account));
    EXPECT_FALSE(account->IsOnAccountThread());
    bool inside = false;
    account->Run([&](TimerAccount& a) { inside = a.IsOnAccountThread(); });
    EXPECT_TRUE(inside);
    Settle();
    EXPECT_TRUE(rig.manager.Events().empty());
}

TEST_F(AccountTimersTest, TimersWithOtherContextsAreTheirOwn) {
    int other = 0;
    account->Run([&](TimerAccount& a) {
        // A timer is known by its call-back and context together, so the same call-back with
        // another context starts a second timer and kills nothing.
        a.StartTimer(1000, TimerAccount::Tock, &a);
        a.StartTimer(1000, TimerAccount::Tock, &other);
    });
    EXPECT_TRUE(rig.manager.WaitFor(2));
    bool bothRunning = false;
    account->Run([&](TimerAccount& a) {
        bothRunning = a.IsTimerRunning(TimerAccount::Tock, &a) && a.IsTimerRunning(TimerAccount::Tock, &other);
    });
    EXPECT_TRUE(bothRunning);
    for (const ReceivedEvent& e : rig.manager.Events())
        EXPECT_EQ(e.event, Protocols::AccountEvent::SetTimer);
}

TEST_F(AccountTimersTest, AFireForADestroyedAccountReachesNothing) {
    account->Run([](TimerAccount& a) { a.StartTimer(1000, TimerAccount::Tick, &a); });
    Protocols::TimerRequest request = *Nth(0).timerRequest;
    account->Destroy();
    // Cleared so TearDown does not destroy the account a second time.
    account = nullptr;
    // The fire is answered -2 rather than reaching the destroyed account.
    EXPECT_EQ(Fire(request), -2);
}

TEST_F(AccountTimersTest, WithoutTheProgramsFactoryNothingIsSent) {
    // A services manager holding just the manager's client and none of the rig's factory, so no
    // request or event can be built.
    Services::CServicesManagerImpl bare;
    unsigned int managerKey = bare.RegisterEventsClient(&rig.manager, W("Protocols manager"));
    auto* lonely = new TimerAccount(&bare, 0x10000002, managerKey);
    bool started = true;
    lonely->Run([&](TimerAccount& a) { started = a.StartTimer(1000, TimerAccount::Tick, &a); });
    EXPECT_FALSE(started);
    // Without the factory, account events fail too and answer -1.
    EXPECT_EQ(lonely->SendAccountEvent(Protocols::AccountEvent::ClearContacts), -1);
    lonely->Destroy();
    // Queues are stopped after the account is destroyed, and the rig's manager, used here as the
    // client, must have received nothing.
    bare.StopAllQueues();
    EXPECT_TRUE(rig.manager.Events().empty());
}

}  // namespace
