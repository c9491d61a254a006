#pragma once
// CYolWorkers: threads kept for short-lived work, shared by the whole
// program. Each connection of an account and each big list filed used to
// start a thread of its own, and starting one costs about half a
// millisecond here (most of it in the system's clone); a sign-on starts
// three in a row. A worker that finishes its work waits for the next
// instead of ending, so a sign-on after the first (and the session
// connection after the login connection) finds one ready.
//
// Workers are made as the work needs them, never more than were ever busy
// at once, and kept for the program's life: a waiting worker touches
// nothing but the pool, which is never destroyed, so the program's end
// finds it asleep and ends it with the process. Whoever gives work waits
// for its task before letting go of what the work uses, as it would join a
// thread of its own. Nothing is ever detached. Any thread.

#include "YolTypes.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class YOL_API CYolWorkers {
public:
    // One piece of work handed to a worker.
    class YOL_API Task {
    public:
        // Returns once the work has returned. The work must not wait for
        // its own task.
        void Wait();
        bool Done() const;

    private:
        friend struct CYolWorkersDone;
        mutable std::mutex lock;
        std::condition_variable finished;
        bool done = false;
    };

    // Runs `work` on a waiting worker, or on a new one when none waits.
    // Throws std::system_error when no thread can be had. `work` must not
    // throw.
    static std::shared_ptr<Task> Run(std::function<void()> work);

    // Workers made so far and not ended (tests).
    static size_t Threads();
    // Workers waiting for work (tests).
    static size_t Waiting();
};
