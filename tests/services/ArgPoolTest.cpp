#include "ArgPool.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ARG_POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARG_POOL_TEST_ASAN 1
#endif
#endif
#ifdef ARG_POOL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace Services;

namespace {

// Each case uses a size class of its own, so that what one leaves in the
// pool does not change what another sees.

TEST(ArgPool, ABlockGivenBackIsTakenAgainForAnySizeOfItsClass) {
    struct Case {
        size_t given;
        size_t taken;
    };
    const Case cases[] = {{1, 16}, {24, 17}, {48, 40}, {256, 241}};
    for (const Case& c : cases) {
        void* block = ArgPool::Take(c.given);
        std::memset(block, 0xA5, (c.given + ArgPool::kGrain - 1) / ArgPool::kGrain * ArgPool::kGrain);
        ArgPool::Give(block, c.given);
        EXPECT_EQ(ArgPool::Take(c.taken), block) << c.given << " then " << c.taken;
        ArgPool::Give(block, c.taken);
    }
    // Past the largest class the heap serves the request and keeps nothing.
    void* large = ArgPool::Take(ArgPool::kLargest + 1);
    ArgPool::Give(large, ArgPool::kLargest + 1);
    EXPECT_EQ(ArgPool::HeldHere(ArgPool::kLargest + 1), 0u);
}

// A thread that only frees hands its blocks on once it holds kKept of a
// class, and hands in the rest when it ends; a thread that has none of its
// own takes them all.
TEST(ArgPool, BlocksFreedOnOtherThreadsComeBackToTheTaker) {
    constexpr size_t size = 100;
    const size_t sharedBefore = ArgPool::Shared(size);
    std::vector<void*> taken;
    for (unsigned i = 0; i < ArgPool::kKept + 3; ++i)
        taken.push_back(ArgPool::Take(size));
    std::thread freer([&] {
        for (void* block : taken)
            ArgPool::Give(block, size);
        EXPECT_EQ(ArgPool::HeldHere(size), 3u);
        EXPECT_EQ(ArgPool::Shared(size), sharedBefore + ArgPool::kKept);
    });
    freer.join();
    EXPECT_EQ(ArgPool::Shared(size), sharedBefore + ArgPool::kKept + 3);

    // This thread's own emptied first, so that the next takes come from
    // what was handed in.
    std::vector<void*> own;
    while (ArgPool::HeldHere(size) > 0)
        own.push_back(ArgPool::Take(size));
    std::set<void*> back;
    for (size_t i = 0; i < sharedBefore + taken.size(); ++i)
        back.insert(ArgPool::Take(size));
    for (void* block : taken)
        EXPECT_EQ(back.count(block), 1u);
    for (void* block : back)
        ArgPool::Give(block, size);
    for (void* block : own)
        ArgPool::Give(block, size);
}

// Threads take blocks, write their mark over the whole block and give them
// to one another: a block handed to two takers at once shows a mark that is
// not its holder's.
TEST(ArgPool, BlocksPassedAmongThreadsAreNeverHeldTwice) {
    constexpr size_t size = 64;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<void*> mailbox[kThreads] = {};
    std::atomic<int> clashes{0};
    auto mark = [](void* block, uint64_t who) {
        auto* words = static_cast<uint64_t*>(block);
        for (size_t i = 0; i < size / sizeof(uint64_t); ++i)
            words[i] = who;
    };
    auto holds = [](void* block, uint64_t who) {
        const auto* words = static_cast<const uint64_t*>(block);
        for (size_t i = 0; i < size / sizeof(uint64_t); ++i)
            if (words[i] != who)
                return false;
        return true;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const uint64_t me = 0x1000 + t;
            for (int round = 0; round < kRounds; ++round) {
                void* block = ArgPool::Take(size);
                mark(block, me);
                std::this_thread::yield();
                if (!holds(block, me))
                    ++clashes;
                // The block of the thread before is freed here; this one
                // goes to the next thread (or back here if it did not come
                // for it in time).
                if (void* theirs = mailbox[t].exchange(nullptr))
                    ArgPool::Give(theirs, size);
                if (void* unclaimed = mailbox[(t + 1) % kThreads].exchange(block))
                    ArgPool::Give(unclaimed, size);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<void*>& box : mailbox)
        if (void* block = box.exchange(nullptr))
            ArgPool::Give(block, size);
    EXPECT_EQ(clashes, 0);
}

// An argument from the pool is what receivers take it for, and goes back
// whole when its last reference goes on another thread.
TEST(ArgPool, PooledArgumentIsFreedWhereItsLastReferenceGoes) {
    struct Counted {
        std::atomic<int>* alive;
        explicit Counted(std::atomic<int>* alive) : alive(alive) { ++*alive; }
        Counted(const Counted& other) : alive(other.alive) { ++*alive; }
        ~Counted() { --*alive; }
    };
    std::atomic<int> alive{0};
    CEventArg* arg = new PooledArg<Counted>(Counted(&alive));
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(static_cast<CEventArg_Data<Counted>*>(arg)->Get().alive, &alive);
    arg->AddRef(2);
    arg->Release();
    std::thread([arg] { arg->Release(); }).join();
    EXPECT_EQ(alive, 0);
}

#ifdef ARG_POOL_TEST_ASAN
// Under the address checker a block in the pool is closed past its link
// word, as freed heap is, so an argument's contents used after its last
// release are reported; a block taken again is open whole.
TEST(ArgPool, ABlockInThePoolIsClosedToTheAddressChecker) {
    constexpr size_t kSize = 72;  // a class no other case uses
    void* block = ArgPool::Take(kSize);
    ArgPool::Give(block, kSize);
    EXPECT_EQ(__asan_region_is_poisoned(block, 80), static_cast<char*>(block) + sizeof(void*));
    void* again = ArgPool::Take(kSize);
    ASSERT_EQ(again, block);
    EXPECT_EQ(__asan_region_is_poisoned(again, 80), nullptr);
    ArgPool::Give(again, kSize);
}
#endif

}  // namespace
