#include "CYolThreadReaper.h"

#include <mutex>
#include <vector>

namespace {

struct Orphan {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> finished;
};

// Joins what is left when the library goes, at the program's end.
class Orphans {
public:
    ~Orphans() { Take(true); }

    void Add(Orphan orphan) {
        std::lock_guard<std::mutex> hold(lock);
        list.push_back(std::move(orphan));
    }
    size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return list.size();
    }
    // Joined outside the lock: a thread still finishing may adopt another.
    size_t Take(bool all) {
        std::vector<Orphan> ready;
        {
            std::lock_guard<std::mutex> hold(lock);
            for (auto it = list.begin(); it != list.end();) {
                const bool mine = it->thread.get_id() == std::this_thread::get_id();
                if (!mine && (all || it->finished->load(std::memory_order_acquire))) {
                    ready.push_back(std::move(*it));
                    it = list.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (Orphan& orphan : ready)
            orphan.thread.join();
        return ready.size();
    }

private:
    std::mutex lock;
    std::vector<Orphan> list;
};

Orphans& All() {
    static Orphans orphans;
    return orphans;
}

}  // namespace

void CYolThreadReaper::Adopt(std::thread thread, std::shared_ptr<const std::atomic<bool>> finished) {
    if (!thread.joinable())
        return;
    // Those that went before are done or nearly so.
    All().Take(false);
    All().Add(Orphan{std::move(thread), std::move(finished)});
}

size_t CYolThreadReaper::Reap(bool all) { return All().Take(all); }

size_t CYolThreadReaper::Pending() { return All().Count(); }
