#include "CYolRetry.h"

#include <algorithm>
#include <chrono>
#include <utility>

CYolRetry::CYolRetry(uint64_t delay, std::function<void()> tryAgain) : delayMs(delay), attempt(std::move(tryAgain)) {}

CYolRetry::~CYolRetry() { Stop(); }

void CYolRetry::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) {
        CYolClock::RemoveObserver(this);
        worker.join();
    }
}

void CYolRetry::Later() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return;
        due = std::max<uint64_t>(CYolClock::Current().TickCount64() + delayMs, 1);
    }
    // The clock tells its observers under a lock of its own, and this
    // retry's lock is taken there: the clock's is never taken under ours.
    std::call_once(started, [this] {
        CYolClock::AddObserver(this);
        worker = std::thread([this] { Loop(); });
    });
    wake.notify_all();
}

void CYolRetry::Cancel() {
    std::lock_guard<std::mutex> guard(lock);
    due = 0;
}

void CYolRetry::OnClockChanged() {
    {
        std::lock_guard<std::mutex> guard(lock);
        clockMoved = true;
    }
    wake.notify_all();
}

// Sleeps until the try is due, or the clock jumps, or nothing is left to
// try.
void CYolRetry::Loop() {
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        clockMoved = false;
        if (due == 0) {
            wake.wait(guard, [&] { return stopping || due != 0; });
            continue;
        }
        const uint64_t now = CYolClock::Current().TickCount64();
        if (now < due) {
            wake.wait_for(guard, std::chrono::milliseconds(due - now), [&] { return stopping || clockMoved; });
            continue;
        }
        due = 0;
        guard.unlock();
        attempt();
        guard.lock();
    }
}
