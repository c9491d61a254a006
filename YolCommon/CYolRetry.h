#pragma once
// CYolRetry: tries again, a while later, what failed for a cause that may
// pass by itself (a full disk), so that it goes once it can without waiting
// for another reason to try. The while is measured on CYolClock, so a test
// moves it with a manual clock. Later() sets the try `delayMs` from now, on a
// thread of the retry's own started the first time; a try that fails again
// says Later() again. Cancel() drops the try due; Stop() (and the destructor)
// ends the thread without trying, and Later() does nothing after it.
//
// Any thread; the try runs on the retry's thread, without its lock.

#include "CYolClock.h"
#include "YolTypes.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class YOL_API CYolRetry final : private MYolClockObserver {
public:
    CYolRetry(uint64_t delayMs, std::function<void()> attempt);
    ~CYolRetry();
    CYolRetry(const CYolRetry&) = delete;
    CYolRetry& operator=(const CYolRetry&) = delete;

    void Later();
    void Cancel();
    void Stop();

private:
    void OnClockChanged() override;
    void Loop();

    const uint64_t delayMs;
    const std::function<void()> attempt;
    std::mutex lock;
    std::condition_variable wake;
    uint64_t due = 0;  // a tick of CYolClock; 0: nothing to try
    bool clockMoved = false;
    bool stopping = false;
    std::once_flag started;
    std::thread worker;
};
