#pragma once

// Internal to the data layer: memory for the rows and for the large arrays of a sort (keys, ranks
// and orders of a million rows). From a few MiB on it is asked for in huge pages where the system
// gives them: each fresh 4 KiB page costs a fault, a million rows touch tens of thousands of them,
// and the scattered reads and writes of a sort then miss the address cache far less often.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace platform {

// Memory for std::free: from 4 MiB on in whole huge pages (a hint the system may ignore).
inline void* allocateLarge(size_t bytes)
{
    constexpr size_t hugePage = size_t(2) << 20;
    if (bytes < 2 * hugePage) {
        if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
            return p;
        throw std::bad_alloc();
    }
    const size_t size = (bytes + hugePage - 1) & ~(hugePage - 1);
    void* p = std::aligned_alloc(hugePage, size);
    if (!p)
        throw std::bad_alloc();
    madvise(p, size, MADV_HUGEPAGE);
    return p;
}

template <typename T>
class LargeAllocator {
public:
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { std::free(p); }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

} // namespace platform
