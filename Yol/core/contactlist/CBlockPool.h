#pragma once
// CL::CBlockPool: blocks of one size carved from 2 MiB slabs mapped from
// the system, for the model's contacts and meta contacts. A list of
// thousands is taken in on an account's thread and freed on the model's, so
// the general allocator's per-thread caches never hold a block for the next
// contact and each one cost a full search of the heap. Blocks are carved
// in order, so a slab's pages are touched only as it fills. A slab goes
// back once all its blocks are free, unless it is the last one with room.
//
// Every slab after the first is offered to the system as one huge page: a
// pool that needs a second slab is filling with a big list, and taking its
// memory a 2 MiB page at a time instead of 4 KiB costs one page fault for
// each 512 (page faults are most of what filing a list of thousands costs
// in fresh memory). The first slab stays in small pages, so that a short
// list keeps only the pages it touches.
//
// Safe from any thread (one mutex per pool). Sanitizer builds use the
// general allocator, so that they still see every block on its own.

#include "CLargeAllocator.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace CL {

template <size_t Size>
class CBlockPool {
public:
    static void* Allocate() {
#if YOL_CL_SYSTEM_MAPPING
        return Instance().Take();
#else
        return ::operator new(Size);
#endif
    }
    static void Free(void* block) {
#if YOL_CL_SYSTEM_MAPPING
        if (block != nullptr)
            Instance().Give(block);
#else
        ::operator delete(block);
#endif
    }
    // Room for `blocks` more, in memory the system has already given: a
    // list of thousands about to be filed has its slabs' page faults taken
    // here, before the filing, instead of one at a time as it fills them.
    // A slab is prepared only when the blocks fill a quarter of it at least
    // (a short list keeps to the pages it touches); one that is not filled
    // stays for later blocks. Nothing is done when the system has no room
    // (the blocks are then mapped as they are taken).
    static void Prepare(size_t blocks) {
#if YOL_CL_SYSTEM_MAPPING
        Instance().Reserve(blocks);
#else
        (void)blocks;
#endif
    }

    // How many blocks a slab holds; the slabs mapped now (tests).
    static constexpr size_t BlocksPerSlab();
    static size_t Slabs() {
#if YOL_CL_SYSTEM_MAPPING
        CBlockPool& pool = Instance();
        std::lock_guard<std::mutex> guard(pool.mutex);
        return pool.slabsMapped;
#else
        return 0;
#endif
    }

private:
    static constexpr size_t kSlabBytes = 2 * 1024 * 1024;
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kBlock = (Size + kAlign - 1) / kAlign * kAlign;
    struct Slab {
        Slab* prev;
        Slab* next;
        void* free;       // blocks given back, linked through their first word
        unsigned live;    // blocks handed out
        unsigned carved;  // blocks taken from the slab's untouched end so far
    };
    static constexpr size_t kHead = (sizeof(Slab) + kAlign - 1) / kAlign * kAlign;
    static constexpr unsigned kBlocks = static_cast<unsigned>((kSlabBytes - kHead) / kBlock);
    static_assert(kBlocks >= 8, "blocks too large for the pool");

    static CBlockPool& Instance() {
        // Never destroyed: items may be freed during exit.
        static CBlockPool& pool = *new CBlockPool;
        return pool;
    }

    void* Take() {
        std::lock_guard<std::mutex> guard(mutex);
        Slab* slab = open;
        if (slab == nullptr) {
            slab = new (MapSlab(slabsMapped++ > 0)) Slab{nullptr, nullptr, nullptr, 0, 0};
            Link(slab);
        }
        void* block;
        if (slab->free != nullptr) {
            block = slab->free;
            slab->free = *static_cast<void**>(block);
        } else {
            block = reinterpret_cast<unsigned char*>(slab) + kHead + kBlock * slab->carved++;
        }
        if (++slab->live == kBlocks)
            Unlink(slab);  // full: no longer offered
        return block;
    }

    void Reserve(size_t blocks) {
        size_t room = 0;
        {
            std::lock_guard<std::mutex> guard(mutex);
            for (Slab* slab = open; slab != nullptr && room < blocks; slab = slab->next)
                room += kBlocks - slab->live;
        }
        for (; room + kBlocks / 4 <= blocks; room += kBlocks) {
            // Mapped and written outside the lock: nobody else knows the
            // slab until it is linked.
            void* memory;
            try {
                memory = MapSlab(true);
            } catch (const std::bad_alloc&) {
                return;
            }
            Populate(memory);
            auto* slab = new (memory) Slab{nullptr, nullptr, nullptr, 0, 0};
            std::lock_guard<std::mutex> guard(mutex);
            ++slabsMapped;
            Link(slab);
        }
    }

    // The slab's pages faulted in now, by the system at once where it can.
    static void Populate(void* memory) {
#ifdef MADV_POPULATE_WRITE
        if (madvise(memory, kSlabBytes, MADV_POPULATE_WRITE) == 0)
            return;
#endif
        for (size_t at = 0; at < kSlabBytes; at += 4096)
            static_cast<volatile unsigned char*>(memory)[at] = 0;
    }

    void Give(void* block) {
        std::lock_guard<std::mutex> guard(mutex);
        auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
        if (slab->live-- == kBlocks)
            Link(slab);  // was full: has room again
        *static_cast<void**>(block) = slab->free;
        slab->free = block;
        if (slab->live == 0 && (slab->prev != nullptr || slab->next != nullptr)) {
            Unlink(slab);
            munmap(slab, kSlabBytes);
            --slabsMapped;
        }
    }

    // A slab aligned to its size, so that a block finds its slab's head
    // from its own address; `huge`: offered as one huge page.
    static void* MapSlab(bool huge) { return MapAligned(kSlabBytes, kSlabBytes, huge); }

    // The slabs with room, the newest first.
    void Link(Slab* slab) {
        slab->prev = nullptr;
        slab->next = open;
        if (open != nullptr)
            open->prev = slab;
        open = slab;
    }
    void Unlink(Slab* slab) {
        if (slab->prev != nullptr)
            slab->prev->next = slab->next;
        else
            open = slab->next;
        if (slab->next != nullptr)
            slab->next->prev = slab->prev;
        slab->prev = slab->next = nullptr;
    }

    std::mutex mutex;
    Slab* open = nullptr;
    size_t slabsMapped = 0;
};

template <size_t Size>
constexpr size_t CBlockPool<Size>::BlocksPerSlab() {
    return kBlocks;
}

// Gives a class its blocks from the pool of its size.
#define YOL_CL_POOLED(Class)                                                              \
    static void* operator new(size_t size) {                                              \
        return size == sizeof(Class) ? CBlockPool<sizeof(Class)>::Allocate() : ::operator new(size); \
    }                                                                                     \
    static void operator delete(void* block, size_t size) {                               \
        if (size == sizeof(Class))                                                        \
            CBlockPool<sizeof(Class)>::Free(block);                                       \
        else                                                                              \
            ::operator delete(block);                                                     \
    }

}  // namespace CL
