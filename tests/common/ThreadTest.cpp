/*
 * Exercises the threading primitives through their public calls: auto- and manual-reset events, a
 * re-entrant critical section with its scope guard and interlocked arithmetic, threads that run
 * only after Resume and stop cooperatively, the reaper that joins threads deleted from their own
 * body, and a worker pool that reuses idle threads. Most tests hand a plain struct to the thread
 * function through its void* argument, and the test and the worker meet through atomics or events
 * in it. Timing checks use a steady clock, with lower bounds so a timeout never ends early and
 * generous upper bounds so a slow machine does not fail them.
 */
#include "CYolCriticalSection.h"
#include "CYolEvent.h"
#include "CYolThread.h"
#include "CYolThreadReaper.h"
#include "CYolWorkers.h"
#include "ProcessThreads.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Wraps a UTF-8 literal in the CYolString that the thread constructor takes.
CYolString Name(const char* text)
{
    return CYolString::FromUtf8(text);
}

// Runs f once on the calling thread and returns the steady-clock time it took, truncated to whole
// milliseconds. Tests use it both ways: a timeout must not end before its delay, and a signal must
// end a wait well before its timeout.
template <typename F>
std::chrono::milliseconds Timed(F&& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

} // namespace

// --- CYolEvent ------------------------------------------------------------

TEST(CYolEvent, AutoResetLetsOneWaitThrough)
{
    // A default event auto-resets, so one successful wait uses up the signal. A zero timeout only
    // polls and never blocks.
    CYolEvent event;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set(); // a signalled event does not count Sets
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(CYolEvent, ManualResetStaysSignalledUntilReset)
{
    // Passing true selects manual reset, so successful waits leave the event signalled until
    // Reset.
    CYolEvent event(true);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(CYolEvent, TimedWaitTimesOutAfterTheDelay)
{
    // Nothing sets the event, so only the timeout can end the wait, and it must not fire before 60
    // ms.
    CYolEvent event;
    bool result = true;
    const auto took = Timed([&] { result = event.Wait(60); });
    EXPECT_FALSE(result);
    EXPECT_GE(took, 60ms);
}

TEST(CYolEvent, SetFromAnotherThreadEndsATimedWait)
{
    CYolEvent event;
    // The setter spins until the main thread is really blocked inside Wait, so the Set wakes a
    // sleeper instead of leaving a signal that was set in advance.
    std::thread setter([&] {
        while (event.Waiters() == 0)
            std::this_thread::yield();
        event.Set();
    });
    bool result = false;
    const auto took = Timed([&] { result = event.Wait(10000); });
    setter.join();
    EXPECT_TRUE(result);
    // A 10 s timeout checked against a 5 s bound shows that the Set ended the wait, not the
    // timeout.
    EXPECT_LT(took, 5000ms);
    EXPECT_FALSE(event.Wait(0)); // the waiter took the signal
}

TEST(CYolEvent, EachSetReleasesOneWaiter)
{
    CYolEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(10000))
                ++woken;
        });
    // All three must be asleep before any Set, so that each Set lands on a blocked waiter.
    while (event.Waiters() < 3)
        std::this_thread::yield();
    // Two quick Sets must wake two waiters, not fold into one.
    event.Set();
    event.Set();
    // Wakeups are asynchronous, so this polls for up to 5 s until the two woken threads have
    // counted themselves.
    const auto deadline = Clock::now() + 5s;
    while (woken.load() < 2 && Clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(woken.load(), 2);
    // The third still sleeps; the last Set below goes to it and leaves
    // nothing signalled.
    EXPECT_EQ(event.Waiters(), 1u);
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_FALSE(event.Wait(0));
}

// --- CYolCriticalSection ------------------------------------------------------

TEST(CYolCriticalSection, OwnerMayEnterAgainOthersMayNot)
{
    // The owner may enter again, here through TryEnter, and each entry needs its own Leave. After
    // Enter and TryEnter one Leave still leaves the section held once.
    CYolCriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    section.Leave();

    // TryEnter on a new thread shows whether the section is free to anyone but its owner. If that
    // thread gets in, it leaves again so the section ends as it was.
    auto tryFromOtherThread = [&] {
        bool entered = false;
        std::thread other([&] {
            entered = section.TryEnter();
            if (entered)
                section.Leave();
        });
        other.join();
        return entered;
    };
    EXPECT_FALSE(tryFromOtherThread()); // still held once
    // Only the owner's second Leave, matching its two entries, lets another thread in.
    section.Leave();
    EXPECT_TRUE(tryFromOtherThread());
}

TEST(CYolCriticalSection, GuardKeepsOthersOutUntilScopeEnds)
{
    CYolCriticalSection section;
    // counter is a plain long, so 4 × 10000 increments reach 40000 only if the guard keeps the
    // threads out of each other's updates.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CYolCriticalSection::Guard guard(section);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(CYolCriticalSection, InterlockedOperationsAnswerLikeThePlatform)
{
    // Increment and decrement return the new value, while exchange-add returns the value before
    // the add: 5 → 6 → 5, then add 10 returns 5 and leaves 15.
    long volatile value = 5;
    EXPECT_EQ(CYolCriticalSection::InterlockedIncrement(&value), 6);
    EXPECT_EQ(CYolCriticalSection::InterlockedDecrement(&value), 5);
    EXPECT_EQ(CYolCriticalSection::InterlockedExchangeAdd(&value, 10), 5);
    EXPECT_EQ(value, 15);

    long volatile shared = 0;
    // Each iteration nets +1 +2 −1 = +2, so eight threads of 10000 iterations end at 160000 only
    // if no atomic update is lost.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CYolCriticalSection::InterlockedIncrement(&shared);
                CYolCriticalSection::InterlockedExchangeAdd(&shared, 2);
                CYolCriticalSection::InterlockedDecrement(&shared);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, 8 * 10000 * 2);
}

// --- CYolThread ---------------------------------------------------------------

namespace {

// Shared between a test and its thread function through the void* argument. The worker writes ran
// and sawCurrent, the test sets release to unblock WaitForRelease, and self must be assigned
// before Resume for any function that asks the thread object about itself.
struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<bool> sawCurrent{false};
    CYolEvent release;
    CYolThread* self = nullptr;
};

// Besides marking that it ran, it asks its own thread object whether it is current. It returns 42
// so the test can tell the function's own exit code apart.
unsigned long MarkRan(void* arg)
{
    auto* probe = static_cast<Probe*>(arg);
    probe->ran = true;
    probe->sawCurrent = probe->self != nullptr && probe->self->IsCurrent();
    return 42;
}

// Blocks with no timeout until the test sets release, then exits with 7.
unsigned long WaitForRelease(void* arg)
{
    static_cast<Probe*>(arg)->release.Wait();
    return 7;
}

// Polls the calling thread's stop flag every millisecond and returns 3, so a test can see that the
// function's own return value became the exit code.
unsigned long SpinUntilStopRequested(void* arg)
{
    auto* probe = static_cast<Probe*>(arg);
    probe->ran = true;
    while (!CYolThread::CurrentStopRequested())
        CYolThread::Sleep(1);
    return 3;
}

// Sleeps on the manual-reset stop event instead of polling. It returns 9 only if the flag already
// reads as requested when the event wakes it, otherwise 0.
unsigned long WaitForStopEvent(void* arg)
{
    auto* probe = static_cast<Probe*>(arg);
    probe->ran = true;
    probe->self->StopEvent().Wait();
    return probe->self->StopRequested() ? 9 : 0;
}

} // namespace

TEST(CYolThread, NeverResumedNeverRunsItsFunction)
{
    Probe probe;
    {
        // Without Resume no system thread exists: WaitTermination times out, and the destructor
        // has nothing to stop or join.
        CYolThread thread(Name("idle"), MarkRan, &probe);
        EXPECT_FALSE(thread.WaitTermination(30));
        EXPECT_FALSE(thread.IsCurrent());
    }
    // No thread was ever made, so nothing can run the function later.
    EXPECT_FALSE(probe.ran.load());
}

TEST(CYolThread, ResumeRunsTheFunctionOnItsOwnThread)
{
    Probe probe;
    CYolThread thread(Name("worker"), MarkRan, &probe);
    // self must be set before Resume, because MarkRan reads it on the new thread.
    probe.self = &thread;
    EXPECT_TRUE(thread.Resume());
    EXPECT_TRUE(thread.Resume()); // already running: nothing more happens
    ASSERT_TRUE(thread.WaitTermination(5000));
    EXPECT_TRUE(probe.ran.load());
    EXPECT_TRUE(probe.sawCurrent.load());
    EXPECT_FALSE(thread.IsCurrent());
    EXPECT_EQ(thread.ExitCode(), 42u);
}

TEST(CYolThread, WaitTerminationReportsWhetherTheThreadEndedInTime)
{
    Probe probe;
    CYolThread thread(Name("blocked"), WaitForRelease, &probe);
    ASSERT_TRUE(thread.Resume());
    bool ended = true;
    // The function is blocked on release, so the 80 ms wait must time out, and ExitCode reads 0
    // while the thread is still running.
    const auto took = Timed([&] { ended = thread.WaitTermination(80); });
    EXPECT_FALSE(ended);
    EXPECT_GE(took, 80ms);
    EXPECT_EQ(thread.ExitCode(), 0u);

    probe.release.Set();
    EXPECT_TRUE(thread.WaitTermination(5000));
    EXPECT_TRUE(thread.WaitTermination(0)); // stays ended
    EXPECT_EQ(thread.ExitCode(), 7u);
}

TEST(CYolThread, TerminateStopsAPollingThreadCooperatively)
{
    Probe probe;
    CYolThread thread(Name("poller"), SpinUntilStopRequested, &probe);
    ASSERT_TRUE(thread.Resume());
    while (!probe.ran.load())
        std::this_thread::yield();
    EXPECT_FALSE(thread.StopRequested());
    // Terminate does not kill the thread. It raises the stop flag and returns only after the
    // function has ended, as the zero-timeout WaitTermination right after it shows.
    thread.Terminate(99);
    EXPECT_TRUE(thread.StopRequested());
    EXPECT_TRUE(thread.WaitTermination(0));
    EXPECT_EQ(thread.ExitCode(), 3u); // its own answer, not the requested code
}

TEST(CYolThread, StopEventWakesAWaitingThread)
{
    Probe probe;
    CYolThread thread(Name("sleeper"), WaitForStopEvent, &probe);
    probe.self = &thread;
    ASSERT_TRUE(thread.Resume());
    // RequestStop sets both the flag and the stop event. The exit code 9 shows the flag was
    // already visible when the event woke the function.
    thread.RequestStop();
    ASSERT_TRUE(thread.WaitTermination(5000));
    EXPECT_EQ(thread.ExitCode(), 9u);
    EXPECT_TRUE(thread.StopEvent().Wait(0)); // manual reset: still set
}

TEST(CYolThread, TerminateBeforeResumeEndsItWithoutRunning)
{
    Probe probe;
    CYolThread thread(Name("never"), MarkRan, &probe);
    // Terminate before Resume ends the thread object with the given code, and a later Resume
    // refuses to start it.
    thread.Terminate(5);
    EXPECT_TRUE(thread.WaitTermination(0));
    EXPECT_EQ(thread.ExitCode(), 5u);
    EXPECT_FALSE(thread.Resume());
    EXPECT_FALSE(probe.ran.load());
}

TEST(CYolThread, DestructorStopsAndJoinsARunningThread)
{
    Probe probe;
    {
        // Leaving the scope runs the destructor while the function is still polling. The test
        // relies on the destructor raising the stop flag and joining.
        CYolThread thread(Name("owned"), SpinUntilStopRequested, &probe);
        ASSERT_TRUE(thread.Resume());
        while (!probe.ran.load())
            std::this_thread::yield();
    }
    // Returning from the destructor means the function has returned;
    // ThreadSanitizer would flag a thread left running on `probe`.
    EXPECT_TRUE(probe.ran.load());
}

namespace {

// The thread function deletes its own thread object. started holds it back until Resume has
// returned on the test's side, and deleted tells the test when the function is done.
struct SelfOwned {
    CYolThread* thread = nullptr;
    CYolEvent started;
    CYolEvent deleted;
    std::atomic<bool> currentAfterDelete{false};
};

unsigned long DeleteOwnThreadObject(void* arg)
{
    auto* owned = static_cast<SelfOwned*>(arg);
    owned->started.Wait();
    delete owned->thread; // must not join itself
    // The stop flag outlives the object for the thread still running.
    owned->currentAfterDelete = !CYolThread::CurrentStopRequested();
    owned->deleted.Set();
    return 0;
}

} // namespace

// The thread cannot join itself; it must still be joined, never detached.
TEST(CYolThread, DestroyedFromItsOwnThreadRunsOnAndIsJoinedByAnother)
{
    // Reaps first, so that threads left over from earlier tests do not skew the process thread
    // count taken next.
    CYolThreadReaper::Reap(true);
    const size_t before = ProcessThreads();
    SelfOwned owned;
    owned.thread = new CYolThread(Name("self-owned"), DeleteOwnThreadObject, &owned);
    ASSERT_TRUE(owned.thread->Resume());
    owned.started.Set();
    ASSERT_TRUE(owned.deleted.Wait(5000));
    EXPECT_TRUE(owned.currentAfterDelete.load());
    // The self-deleted thread is handed to the reaper, not detached: exactly one is pending,
    // Reap(true) joins it, and the process is back to its earlier thread count.
    EXPECT_EQ(CYolThreadReaper::Pending(), 1u);
    EXPECT_EQ(CYolThreadReaper::Reap(true), 1u);
    EXPECT_EQ(ProcessThreads(), before);
}

TEST(CYolThread, NamesTheThreadForTheSystem)
{
    struct Named {
        char name[16] = {};
    } named;
    // The 17-character name is cut to 15 characters plus the terminator, the Linux limit for
    // thread names. The function reads the name back from inside the thread with
    // pthread_getname_np.
    CYolThread thread(CYolString::FromUtf8("Protocols manager"),
                      [](void* arg) -> unsigned long {
                          pthread_getname_np(pthread_self(), static_cast<Named*>(arg)->name, 16);
                          return 0;
                      },
                      &named);
    ASSERT_TRUE(thread.Resume());
    ASSERT_TRUE(thread.WaitTermination(5000));
    EXPECT_STREQ(named.name, "Protocols manag");
}

TEST(CYolThread, CurrentStopRequestedIsFalseOutsideCYolThreads)
{
    // The test's own thread was not made by CYolThread, so there is no stop request to report.
    EXPECT_FALSE(CYolThread::CurrentStopRequested());
}

// --- CYolWorkers ------------------------------------------------------------

TEST(CYolWorkers, FinishedWorkersAreKeptForTheNextWork)
{
    // The first Run may have to create a worker, so the thread count is taken only after it and
    // the loop measures reuse alone.
    std::thread::id first;
    auto task = CYolWorkers::Run([&] { first = std::this_thread::get_id(); });
    task->Wait();
    EXPECT_TRUE(task->Done());
    EXPECT_NE(first, std::this_thread::get_id());
    const size_t made = CYolWorkers::Threads();
    // Work given one after another finds a waiting worker every time: no
    // thread is made for it.
    for (int i = 0; i < 20; ++i) {
        std::thread::id ran;
        // Waiting on each task before the next Run leaves its worker idle again, so the pool has
        // to hand the next work to that worker.
        CYolWorkers::Run([&] { ran = std::this_thread::get_id(); })->Wait();
        EXPECT_NE(ran, std::this_thread::get_id());
    }
    EXPECT_EQ(CYolWorkers::Threads(), made);
    EXPECT_GE(CYolWorkers::Waiting(), 1u);
}

TEST(CYolWorkers, WorkGivenWhileEveryWorkerIsBusyGetsAThreadOfItsOwn)
{
    // Each piece waits until all have started: with fewer threads than
    // pieces they would wait for ever.
    constexpr int kPieces = 4;
    // A shared latch: each piece counts itself in and blocks until all four have. The tasks can
    // finish only if the pool runs all four at once on separate threads.
    std::mutex lock;
    std::condition_variable started;
    int running = 0;
    std::vector<std::shared_ptr<CYolWorkers::Task>> tasks;
    for (int i = 0; i < kPieces; ++i)
        tasks.push_back(CYolWorkers::Run([&] {
            std::unique_lock<std::mutex> hold(lock);
            ++running;
            started.notify_all();
            started.wait(hold, [&] { return running == kPieces; });
        }));
    for (auto& task : tasks)
        task->Wait();
    EXPECT_EQ(running, kPieces);
    EXPECT_GE(CYolWorkers::Threads(), static_cast<size_t>(kPieces));
}

TEST(CYolWorkers, WhatTheWorkHeldIsGoneWhenItsTaskIsDone)
{
    // Through its moved capture the task holds the only strong reference. watch expiring right
    // after Wait shows the pool drops the work's closure once the task is done, instead of keeping
    // it in the idle worker.
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    auto task = CYolWorkers::Run([kept = std::move(held)] { EXPECT_EQ(*kept, 7); });
    task->Wait();
    EXPECT_TRUE(watch.expired());
}
