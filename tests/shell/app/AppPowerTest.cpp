// The power side on the injectable clock: plug-in timers keep unattended
// mode on, a device going unattended schedules the program's start for the
// earliest timer more than five seconds away, and a device resuming wakes
// a start that waits. The application never runs a plug-in's call-back: the
// core's timer service hands it to the account's own thread.

#include "AppTestSupport.h"
#include "CEventArg.h"
#include "CYolClock.h"

#include <atomic>

namespace {

using namespace AppTest;
using Services::CEventArg_Data;

// Counts runs of any plug-in call-back in this process. SetUp resets it, and each test expects it
// to stay at zero, because the application hands call-backs on rather than running them.
std::atomic<int> g_calls{0};
unsigned int CountingCallback(void*) {
    ++g_calls;
    return 30000;
}
// Its address differs from CountingCallback's, so kill requests and the timers left can be told
// apart by call-back.
unsigned int OtherCallback(void*) { return 0; }

class AppPower : public AppFixture {
protected:
    // Handed to the manual clock below; the tests work only with offsets from Now().
    static constexpr std::int64_t kNow = 1700000000;

    void SetUp() override {
        AppFixture::SetUp();
        // Installed before any test starts the application, so every time the application reads
        // comes from the manual clock; the clock it replaces is kept for TearDown.
        previousClock = CYolClock::Install(&clock);
        g_calls = 0;
    }
    void TearDown() override {
        AppFixture::TearDown();
        // The base tear-down destroys the application first, so the clock is swapped back only
        // once nothing reads it. A previous system clock is handed back as nullptr, any other as
        // itself.
        CYolClock::Install(previousClock == &CYolClock::System() ? nullptr : previousClock);
    }

    std::int64_t Now() const { return clock.Now(); }

    // The fire time is Now() plus inSeconds, so a negative value gives a time already past. The
    // arguments live on this frame, which works because SendMessage returns only after the window
    // has handled the request.
    void SetTimer(unsigned int account, std::int64_t inSeconds, Protocols::TimerCallback callback,
                  void* context = nullptr) {
        Protocols::TimerRequest request;
        request.fireTime = CYolTime(static_cast<unsigned int>(Now() + inSeconds));
        request.fireTime.ToLocal();
        request.info.callback = callback;
        request.info.context = context;
        CEventArg_Data<unsigned int> a(account);
        CEventArg_Data<Protocols::TimerRequest> b(request);
        SendToApp(UI::AppMsg::SetTimer, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    }
    // With a null call-back, lParam is 0; the kill test shows that this removes every timer the
    // account still has.
    void KillTimer(unsigned int account, Protocols::TimerCallback callback, void* context = nullptr) {
        CEventArg_Data<unsigned int> a(account);
        Protocols::TimerInfo info{callback, context};
        CEventArg_Data<Protocols::TimerInfo> b(info);
        SendToApp(UI::AppMsg::KillTimer, reinterpret_cast<WPARAM>(&a),
                  callback != nullptr ? reinterpret_cast<LPARAM>(&b) : 0);
    }
    // Moving the clock fires nothing by itself; the pump lets the timers that are now due run on
    // this thread.
    void Advance(std::uint64_t ms) {
        clock.Advance(ms);
        Platform::PumpMessages();
    }
    // The start is asked for the program beside the running executable,
    // wherever its plug-ins and packs are.
    std::optional<std::int64_t> ScheduledIn() {
        auto start = Platform::GetScheduledStart((CYolPath::ExecutableDir() + CYolString(u"yol")).c_str());
        if (!start)
            return std::nullopt;
        // Seconds from now until the scheduled start: a start at Now() + 6 gives 6.
        return start->unixTime - Now();
    }

    CYolManualClock clock{1000000, kNow};
    CYolClock* previousClock = nullptr;
};

TEST_F(AppPower, ATimerKeepsUnattendedModeOnUntilItComesDue) {
    Start();
    EXPECT_EQ(Platform::UnattendedModeRequests(), 0);
    SetTimer(3, 30, &CountingCallback);
    SetTimer(3, 60, &CountingCallback, this);
    EXPECT_EQ(app->Timers().size(), 2u);
    // Asked once, however many timers wait.
    EXPECT_EQ(Platform::UnattendedModeRequests(), 1);
    // 30000 ms is 30 seconds, so only the first timer has come due; the unattended request stays
    // while the second waits.
    Advance(30000);
    EXPECT_EQ(app->Timers().size(), 1u);
    EXPECT_EQ(Platform::UnattendedModeRequests(), 1);
    Advance(30000);
    EXPECT_TRUE(app->Timers().empty());
    EXPECT_EQ(Platform::UnattendedModeRequests(), 0);
    EXPECT_EQ(g_calls.load(), 0);
}

TEST_F(AppPower, GoingUnattendedSchedulesTheStartOnlyForATimerMoreThanFiveSecondsAway) {
    Start();
    struct Case {
        std::int64_t dueIn;
        std::optional<std::int64_t> scheduledIn;
        int unattendedAfter;
    };
    // Due in 3 or 5 seconds is not more than five seconds away: no start is scheduled and
    // unattended mode stays asked for. Due in 6 or 60 seconds schedules the start that far ahead
    // and gives unattended mode back.
    const Case cases[] = {{3, std::nullopt, 1}, {5, std::nullopt, 1}, {6, 6, 0}, {60, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dueIn);
        // Each case starts from a reset power double and the "on" state, so the previous case's
        // unattended state and schedule don't carry over.
        Platform::ResetPower();
        app->OnPowerState(CYolString(u"on"));
        SetTimer(3, c.dueIn, &CountingCallback);
        ASSERT_EQ(Platform::UnattendedModeRequests(), 1);
        app->OnPowerState(CYolString(u"Unattended"));
        EXPECT_EQ(ScheduledIn(), c.scheduledIn);
        EXPECT_EQ(Platform::UnattendedModeRequests(), c.unattendedAfter);
        // Killing the case's only timer leaves the next case an empty list.
        KillTimer(3, &CountingCallback);
        EXPECT_TRUE(app->Timers().empty());
    }
    EXPECT_EQ(app->LastPowerState().ToUtf8(), "Unattended");
}

TEST_F(AppPower, KillRemovesOneTimerPerRequestAndAnAccountsDeletionAllOfIt) {
    Start();
    SetTimer(3, 30, &CountingCallback);
    SetTimer(3, 40, &CountingCallback);
    SetTimer(3, 50, &OtherCallback);
    SetTimer(4, 50, &OtherCallback);
    // Account 3 has two CountingCallback timers: the first kill removes one, the second removes
    // the other, and the third finds none, so the count stays at 2.
    KillTimer(3, &CountingCallback);
    EXPECT_EQ(app->Timers().size(), 3u);
    KillTimer(3, &CountingCallback);
    EXPECT_EQ(app->Timers().size(), 2u);
    KillTimer(3, &CountingCallback);
    EXPECT_EQ(app->Timers().size(), 2u);
    // A kill with no call-back takes account 3's remaining OtherCallback timer; only account 4's
    // timer is left.
    KillTimer(3, nullptr);
    ASSERT_EQ(app->Timers().size(), 1u);
    EXPECT_EQ(app->Timers()[0].account, 4u);
    EXPECT_EQ(Platform::UnattendedModeRequests(), 1);
    KillTimer(4, nullptr);
    EXPECT_EQ(Platform::UnattendedModeRequests(), 0);
}

TEST_F(AppPower, AFireTimeAlreadyPastComesDueAtOnce) {
    Start();
    // A fire time 100 seconds before now.
    SetTimer(3, -100, &CountingCallback);
    ASSERT_EQ(app->Timers().size(), 1u);
    // The clock does not move; the pump alone lets the past-due timer come due.
    Advance(0);
    EXPECT_TRUE(app->Timers().empty());
    EXPECT_EQ(Platform::UnattendedModeRequests(), 0);
}

// The loop reads one notification per window message.
TEST_F(AppPower, ResumingDropsTheTimersThatCameDueAndWakesAWaitingStart) {
    Start();
    SetTimer(3, 10, &CountingCallback);
    SetTimer(3, 100, &OtherCallback);
    // The lower-case spelling schedules the start just as "Unattended" does in the test above.
    app->OnPowerState(CYolString(u"unattended"));
    // The earlier of the two timers sets the start: 10 seconds.
    ASSERT_EQ(ScheduledIn(), 10);
    // The device slept through the first timer: no window timer ran.
    clock.SetNow(Now() + 20);
    // Created before the resume, so the test can afterwards see that the application signalled it.
    auto wakeUp = Platform::NamedEvent::Create(u"YOL-PDA-WAKEUP");
    Platform::InjectPowerState(u"resuming");
    // Queued behind the power notification, so the loop handles the resume first and then ends
    // with 0.
    PostMessage(app->GetWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(app->RunMessageLoop(), 0);
    EXPECT_EQ(app->LastPowerState().ToUtf8(), "resuming");
    ASSERT_EQ(app->Timers().size(), 1u);
    EXPECT_EQ(app->Timers()[0].info.callback, &OtherCallback);
    EXPECT_EQ(ScheduledIn(), std::nullopt);
    // The 100-second timer still waits, so unattended mode stays asked for.
    EXPECT_EQ(Platform::UnattendedModeRequests(), 1);
    EXPECT_TRUE(wakeUp->Wait(0));
    EXPECT_EQ(g_calls.load(), 0);
    app.reset();
    // The application gives back what it asked for.
    EXPECT_EQ(Platform::UnattendedModeRequests(), 1);
}

}  // namespace
