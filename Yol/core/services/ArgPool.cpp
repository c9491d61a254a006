#include "ArgPool.h"

#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define YOL_ARG_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YOL_ARG_POOL_POISON 1
#endif
#endif
#ifdef YOL_ARG_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace Services::ArgPool {

namespace {

constexpr size_t kClasses = kLargest / kGrain;

struct Node {
    Node* next;
};

// A block in the pool is closed to the address checker but for its link
// word, so that an argument's contents used after its last release are
// reported as they would be on the heap. The link word stays open: the leak
// checker follows no pointer kept in closed memory, and would take every
// block in the pool for lost.
#ifdef YOL_ARG_POOL_POISON
void Poison(void* block, size_t bytes) {
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(Node), bytes - sizeof(Node));
}
void Unpoison(void* block, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(block, bytes); }
#else
void Poison(void*, size_t) {}
void Unpoison(void*, size_t) {}
#endif

// Blocks handed in by threads with more than they keep, as one stack per
// class. Pushes link whole lists at once; a taker empties a stack in one
// exchange, so no pop ever reads a node another thread may be taking.
struct alignas(64) SharedList {
    std::atomic<Node*> top{nullptr};
    std::atomic<size_t> count{0};  // roughly: for the tests' look only
};
SharedList shared[kClasses];

void HandIn(size_t c, Node* first, Node* last, size_t n) {
    SharedList& list = shared[c];
    Node* top = list.top.load(std::memory_order_relaxed);
    do {
        last->next = top;
    } while (!list.top.compare_exchange_weak(top, first, std::memory_order_release, std::memory_order_relaxed));
    list.count.fetch_add(n, std::memory_order_relaxed);
}

// Hands in a whole list, first node to last.
void HandInList(size_t c, Node* first) {
    Node* last = first;
    size_t n = 1;
    while (last->next != nullptr) {
        last = last->next;
        ++n;
    }
    HandIn(c, first, last, n);
}

Node* TakeShared(size_t c) {
    SharedList& list = shared[c];
    if (list.top.load(std::memory_order_relaxed) == nullptr)
        return nullptr;
    Node* taken = list.top.exchange(nullptr, std::memory_order_acquire);
    list.count.store(0, std::memory_order_relaxed);
    return taken;
}

// A thread's own lists: plain data, set up with the thread and never
// destroyed, so that it may be used by whatever runs at the thread's end.
enum : unsigned char { kUnset, kLive, kEnded };
struct Local {
    Node* head[kClasses];
    unsigned count[kClasses];  // given back here since the list was last handed in or refilled
    unsigned char state;
};
thread_local Local local;

// Hands the thread's lists in when the thread ends; from then on its gives
// go to the shared lists directly.
struct LocalEnd {
    bool armed = false;
    ~LocalEnd() {
        if (!armed)
            return;
        local.state = kEnded;
        for (size_t c = 0; c < kClasses; ++c) {
            Node* first = local.head[c];
            local.head[c] = nullptr;
            if (first != nullptr)
                HandInList(c, first);
        }
    }
};
thread_local LocalEnd localEnd;

// The thread's lists, or null once they are gone.
Local* Mine() {
    if (local.state == kLive)
        return &local;
    if (local.state == kEnded)
        return nullptr;
    localEnd.armed = true;  // the first use registers the hand-in at thread end
    local.state = kLive;
    return &local;
}

size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }

} // namespace

namespace {

// Take when the thread's own list of the class has nothing (or the thread
// has none, or the size is past the pool).
[[gnu::noinline]] void* TakeElsewhere(size_t size) {
    const size_t c = ClassOf(size);
    if (c >= kClasses)
        return ::operator new(size);
    Local* mine = Mine();
    if (mine == nullptr)
        return ::operator new((c + 1) * kGrain);
    Node* block = TakeShared(c);
    if (block == nullptr)
        return ::operator new((c + 1) * kGrain);
    mine->count[c] = 0;
    mine->head[c] = block->next;
    Unpoison(block, (c + 1) * kGrain);
    return block;
}

} // namespace

void* Take(size_t size) {
    const size_t c = ClassOf(size);
    if (c < kClasses && local.state == kLive) {
        Node* block = local.head[c];
        if (block != nullptr) {
            Node* next = block->next;
            local.head[c] = next;
            // The next block was most likely last written on a listener's
            // thread: fetched now, for writing, it is at hand when the next
            // Take reads its link and the argument is made in it. (A null
            // one is never touched: a prefetch does not fault.)
            __builtin_prefetch(next, 1, 3);
            unsigned& given = local.count[c];
            given -= given > 0 ? 1 : 0;
            Unpoison(block, (c + 1) * kGrain);
            return block;
        }
    }
    return TakeElsewhere(size);
}

void Give(void* block, size_t size) noexcept {
    if (block == nullptr)
        return;
    const size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(block);
        return;
    }
    Node* node = static_cast<Node*>(block);
    Poison(block, (c + 1) * kGrain);
    Local* mine = Mine();
    if (mine == nullptr) {
        HandIn(c, node, node, 1);
        return;
    }
    node->next = mine->head[c];
    mine->head[c] = node;
    if (++mine->count[c] < kKept)
        return;
    // A thread that mostly frees (a listener) passes its blocks on to the
    // threads that make arguments.
    mine->head[c] = nullptr;
    mine->count[c] = 0;
    HandInList(c, node);
}

size_t HeldHere(size_t size) {
    const size_t c = ClassOf(size);
    size_t n = 0;
    if (c < kClasses && local.state == kLive)
        for (Node* node = local.head[c]; node != nullptr; node = node->next)
            ++n;
    return n;
}

size_t Shared(size_t size) {
    const size_t c = ClassOf(size);
    return c < kClasses ? shared[c].count.load(std::memory_order_relaxed) : 0;
}

}  // namespace Services::ArgPool
