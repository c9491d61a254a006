#pragma once
// The threads whose owner was destroyed on that very thread: a thread cannot
// join itself, so it is handed here and joined from another thread once its
// work is done, and at the program's end at the latest. Nothing is ever
// detached. Any thread.

#include "YolTypes.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

class YOL_API CYolThreadReaper {
public:
    // Takes `thread`, whose last act is to set `finished`.
    static void Adopt(std::thread thread, std::shared_ptr<const std::atomic<bool>> finished);
    // Joins the adopted threads that have set their flag, or with `all`
    // every one (waiting for those still running), never the caller. Answers
    // how many were joined.
    static size_t Reap(bool all = false);
    // Adopted threads not joined yet.
    static size_t Pending();
};
