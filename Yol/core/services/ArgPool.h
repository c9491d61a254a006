#pragma once
// ArgPool: the store the program's event arguments come from. An argument
// is made on the thread that raises the event and freed wherever its last
// delivery ends, most often on a listener's queue thread. Taken from and
// given back to the heap that way, every argument is a free on a thread
// other than its own: the raising thread's heap never sees its blocks come
// back and takes its slow path for each new one, and the freeing thread
// queues each block for the owner's lock.
//
// The pool keeps blocks in size classes of kGrain bytes up to kLargest.
// Each thread keeps a list of its own per class and takes from it without
// any atomic operation; a thread that has none takes every block the other
// threads have handed in, in one exchange. A thread gives blocks back to its
// own list, and once that holds kKept of a class, hands the list over in one
// step. Blocks stay in the pool (their number is what was ever out at once);
// larger requests go to the heap as they are.
//
// Any thread may give back what any other took, including a thread that has
// ended its own list (a static destructor at exit): its blocks go straight
// to the shared lists.

#include "CEventArg.h"

#include <cstddef>
#include <utility>

namespace Services::ArgPool {

inline constexpr size_t kGrain = 16;
inline constexpr size_t kLargest = 256;
inline constexpr unsigned kKept = 512;

// Room for `size` bytes; throws std::bad_alloc.
void* Take(size_t size);
// Gives back a block Take answered for the same size.
void Give(void* block, size_t size) noexcept;

// Blocks of a class the calling thread holds in its own list (tests).
size_t HeldHere(size_t size);
// Blocks of a class handed in and not yet taken by any thread (tests).
size_t Shared(size_t size);

}  // namespace Services::ArgPool

namespace Services {

// An argument carrying one value, whose room comes from the pool.
// Receivers see a CEventArg_Data<T> like any other.
template <typename T>
class PooledArg final : public CEventArg_Data<T> {
public:
    explicit PooledArg(const T& value) : CEventArg_Data<T>(value) {}
    explicit PooledArg(T&& value) : CEventArg_Data<T>(std::move(value)) {}

    static void* operator new(size_t size) { return ArgPool::Take(size); }
    static void operator delete(void* block, size_t size) noexcept { ArgPool::Give(block, size); }
};

}  // namespace Services
