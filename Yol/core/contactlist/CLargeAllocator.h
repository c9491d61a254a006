#pragma once
// CL::CLargeAllocator: a standard allocator whose blocks of 2 MiB or more
// are mapped straight from the system in whole huge pages (the system may
// decline; then it is an ordinary mapping). Filing a list of thousands
// builds tables of megabytes in fresh memory; in 4 KiB pages every one is a
// page fault of its own, which costs more than the filing that writes it.
// Smaller blocks, and every block in sanitizer builds (so that they still
// see each one), come from the general allocator.

#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define YOL_CL_SYSTEM_MAPPING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define YOL_CL_SYSTEM_MAPPING 0
#endif
#endif
#ifndef YOL_CL_SYSTEM_MAPPING
#define YOL_CL_SYSTEM_MAPPING 1
#endif

namespace CL {

inline constexpr size_t kHugePage = 2 * 1024 * 1024;

// `bytes` (a multiple of `align`, itself a power of two and a multiple of
// the page size) mapped at an address aligned to `align`; `huge`: offered
// as huge pages. Given back with munmap(address, bytes). Throws
// std::bad_alloc when the system has no room.
inline void* MapAligned(size_t bytes, size_t align, bool huge) {
    if (bytes > SIZE_MAX - align)
        throw std::bad_alloc();
    // Mapped with room to spare, the ends cut off.
    const size_t mappedBytes = bytes + align;
    void* mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + align - 1) & ~(uintptr_t{align} - 1);
    if (aligned != start)
        munmap(mapped, aligned - start);
    if (const uintptr_t tail = start + mappedBytes - (aligned + bytes))
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
    if (huge)
        madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    return reinterpret_cast<void*>(aligned);
}

template <typename T>
class CLargeAllocator {
public:
    using value_type = T;

    CLargeAllocator() noexcept = default;
    template <typename U>
    CLargeAllocator(const CLargeAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        if (IsMapped(bytes))
            return static_cast<T*>(MapAligned(Rounded(bytes), kHugePage, true));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* block, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (IsMapped(bytes))
            munmap(block, Rounded(bytes));
        else
            ::operator delete(block);
    }

    template <typename U>
    bool operator==(const CLargeAllocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const CLargeAllocator<U>&) const noexcept {
        return false;
    }

private:
    static bool IsMapped(size_t bytes) { return YOL_CL_SYSTEM_MAPPING && bytes >= kHugePage; }
    static size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
};

}  // namespace CL
