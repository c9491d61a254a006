/*
 * Runs a function on a std::thread that starts only when Resume is called, and lets owners ask it
 * to stop, wait for it and read its return value. Everything the running thread touches lives in a
 * State held by shared_ptr, so the object may be destroyed, even from its own thread, while the
 * thread runs on. A thread-local pointer to that State tells each thread which CYolThread, if any,
 * it runs. The state lock and condition variable carry started, ended and the exit code, while
 * threadLock separately guards the std::thread so that starting, joining and handing it to
 * CYolThreadReaper do not overlap.
 */
#include "CYolThread.h"

#include "CYolThreadReaper.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <string>
#include <system_error>

// Shared by the object and its running thread: a thread whose object was
// destroyed from inside it still has its flag and its state.
struct CYolThread::State {
    Function function;
    void* argument;
    std::string name;

    std::atomic<bool> stopRequested{false};
    CYolEvent stopEvent{true};

    std::mutex lock;
    std::condition_variable endedChanged;
    // Set once Resume commits to starting; ended is set by the function's return, by a failed
    // thread creation or by Terminate before any start.
    bool started = false;
    bool ended = false;
    unsigned long exitCode = 0;
    // Set as the thread's very last act.
    std::atomic<bool> finished{false};
};

namespace {

// The state of the CYolThread running on this thread, if any.
thread_local const void* t_current = nullptr;

// The kernel keeps 15 bytes of a thread name; cut at a character boundary.
std::string ThreadName(const CYolString& name)
{
    std::string utf8 = name.ToUtf8();
    if (utf8.size() <= 15)
        return utf8;
    // Steps back over continuation bytes (10xxxxxx) so the cut lands before a lead byte: if bytes
    // 14 and 15 form one two-byte character, utf8[15] is a continuation, cut becomes 14 and 14
    // bytes are kept.
    size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return utf8.substr(0, cut);
}

} // namespace

CYolThread::CYolThread(const CYolString& name, Function function, void* argument)
    : state(std::make_shared<State>())
{
    state->function = function;
    state->argument = argument;
    state->name = ThreadName(name);
}

CYolThread::~CYolThread()
{
    std::lock_guard<std::mutex> guard(threadLock);
    if (!thread.joinable())
        return;
    // A thread cannot join itself; the aliasing shared_ptr points at finished but keeps the whole
    // State alive for the reaper.
    if (IsCurrent()) {
        // The thread runs on to its function's end; another joins it.
        CYolThreadReaper::Adopt(std::move(thread), std::shared_ptr<const std::atomic<bool>>(state, &state->finished));
        return;
    }
    // Stop is requested first because the function only ends cooperatively; without the request
    // the join could wait for ever.
    RequestStop();
    thread.join();
}

bool CYolThread::Resume()
{
    std::lock_guard<std::mutex> guard(threadLock);
    {
        std::lock_guard<std::mutex> lock(state->lock);
        if (state->started)
            return true;
        if (state->ended)
            return false;
        // Marked under the lock before the thread exists, so a racing Terminate sees it started
        // and waits instead of marking it ended.
        state->started = true;
    }
    try {
        // The lambda holds its own shared_ptr copy, so the State outlives this object.
        thread = std::thread([s = state] {
            t_current = s.get();
            if (!s->name.empty())
                pthread_setname_np(pthread_self(), s->name.c_str());
            const unsigned long code = s->function(s->argument);
            {
                std::lock_guard<std::mutex> lock(s->lock);
                s->exitCode = code;
                s->ended = true;
            }
            s->endedChanged.notify_all();
            t_current = nullptr;
            // The release store pairs with the reaper's acquire load; once it reads true, the
            // thread has nothing left to do but return.
            s->finished.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // Out of threads: this object can never run, so nobody may wait for
        // it as if it might.
        std::lock_guard<std::mutex> lock(state->lock);
        state->ended = true;
        // -1 converted to unsigned long, which is its largest value.
        state->exitCode = static_cast<unsigned long>(-1);
        state->endedChanged.notify_all();
        return false;
    }
    return true;
}

void CYolThread::RequestStop()
{
    state->stopRequested.store(true, std::memory_order_release);
    state->stopEvent.Set();
}

bool CYolThread::StopRequested() const
{
    return state->stopRequested.load(std::memory_order_acquire);
}

CYolEvent& CYolThread::StopEvent()
{
    return state->stopEvent;
}

void CYolThread::Terminate(int exitCode)
{
    RequestStop();
    {
        std::lock_guard<std::mutex> lock(state->lock);
        // Not yet started: marking it ended makes a later Resume refuse, so the function never
        // runs.
        if (!state->started && !state->ended) {
            state->ended = true;
            state->exitCode = static_cast<unsigned long>(exitCode);
            state->endedChanged.notify_all();
            return;
        }
    }
    if (!IsCurrent())
        WaitTermination(CYolEvent::Infinite);
}

bool CYolThread::WaitTermination(unsigned int ms)
{
    if (IsCurrent())
        return false;
    {
        std::unique_lock<std::mutex> lock(state->lock);
        auto ended = [this] { return state->ended; };
        if (ms == CYolEvent::Infinite)
            state->endedChanged.wait(lock, ended);
        else if (!state->endedChanged.wait_for(lock, std::chrono::milliseconds(ms), ended))
            return false;
    }
    // ended is set inside the thread before it returns, so this join may still wait briefly; it
    // also releases the std::thread.
    Join();
    return true;
}

void CYolThread::Join()
{
    std::lock_guard<std::mutex> guard(threadLock);
    if (thread.joinable())
        thread.join();
}

unsigned long CYolThread::ExitCode() const
{
    std::lock_guard<std::mutex> lock(state->lock);
    return state->ended ? state->exitCode : 0;
}

bool CYolThread::IsCurrent() const
{
    return t_current == state.get();
}

bool CYolThread::CurrentStopRequested()
{
    const auto* current = static_cast<const State*>(t_current);
    return current != nullptr && current->stopRequested.load(std::memory_order_acquire);
}

void CYolThread::Sleep(unsigned int ms)
{
    // A plain sleep: it does not wake when stop is requested.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
