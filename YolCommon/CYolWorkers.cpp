#include "CYolWorkers.h"

#include <deque>
#include <thread>
#include <utility>
#include <vector>

// Tells a task's waiters that its work has returned.
struct CYolWorkersDone {
    static void Tell(CYolWorkers::Task& task) {
        // Told under the lock: a waiter cannot return, and let the task go,
        // before the notification is through.
        std::lock_guard<std::mutex> hold(task.lock);
        task.done = true;
        task.finished.notify_all();
    }
};

namespace {

struct Queued {
    std::function<void()> work;
    std::shared_ptr<CYolWorkers::Task> task;
};

class Pool {
public:
    void Run(Queued queued) {
        std::unique_lock<std::mutex> hold(lock);
        queue.push_back(std::move(queued));
        if (waiting >= queue.size()) {
            hold.unlock();
            wake.notify_one();
            return;
        }
        // Every waiting worker has work already: one more thread. It takes
        // the oldest work, as any other worker would.
        try {
            workers.emplace_back(&Pool::Work, this);
        } catch (...) {
            queue.pop_back();
            throw;
        }
    }

    size_t Threads() {
        std::lock_guard<std::mutex> hold(lock);
        return workers.size();
    }
    size_t Waiting() {
        std::lock_guard<std::mutex> hold(lock);
        return waiting;
    }

private:
    void Work() {
        std::unique_lock<std::mutex> hold(lock);
        ++waiting;
        for (;;) {
            wake.wait(hold, [this] { return !queue.empty(); });
            --waiting;
            Queued next = std::move(queue.front());
            queue.pop_front();
            hold.unlock();
            next.work();
            // What the work held goes before it is reported done.
            next.work = nullptr;
            // Counted as waiting before then: whoever waited for this work
            // and gives the next at once (a login's connection, then the
            // session's) finds this worker rather than making another.
            hold.lock();
            ++waiting;
            hold.unlock();
            CYolWorkersDone::Tell(*next.task);
            next.task.reset();
            hold.lock();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Queued> queue;
    std::vector<std::thread> workers;
    // Workers in the wait, including those woken that have not taken their
    // work yet.
    size_t waiting = 0;
};

// Never destroyed: workers may wait in it while the program ends.
Pool& Shared() {
    static Pool& pool = *new Pool;
    return pool;
}

}  // namespace

void CYolWorkers::Task::Wait() {
    std::unique_lock<std::mutex> hold(lock);
    finished.wait(hold, [this] { return done; });
}

bool CYolWorkers::Task::Done() const {
    std::lock_guard<std::mutex> hold(lock);
    return done;
}

std::shared_ptr<CYolWorkers::Task> CYolWorkers::Run(std::function<void()> work) {
    auto task = std::make_shared<Task>();
    Shared().Run({std::move(work), task});
    return task;
}

size_t CYolWorkers::Threads() { return Shared().Threads(); }

size_t CYolWorkers::Waiting() { return Shared().Waiting(); }
