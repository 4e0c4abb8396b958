#pragma once

// Internal to the data layer: vectors for the large arrays of a sort (keys, ranks and orders of a
// million rows). From a few MiB on their memory is asked for in huge pages where the system gives
// them: each fresh 4 KiB page costs a fault, a million rows touch tens of thousands of them, and
// the scattered reads and writes of a sort then miss the address cache far less often.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace platform {

template <typename T>
class LargeAllocator {
public:
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < Large)
            return static_cast<T*>(::operator new(bytes));
        const size_t size = (bytes + HugePage - 1) & ~(HugePage - 1);
        void* p = std::aligned_alloc(HugePage, size);
        if (!p)
            throw std::bad_alloc();
        madvise(p, size, MADV_HUGEPAGE); // a hint: without it the pages are small
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) < Large)
            ::operator delete(p);
        else
            std::free(p);
    }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }

private:
    static constexpr size_t HugePage = size_t(2) << 20;
    static constexpr size_t Large = size_t(4) << 20;
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

} // namespace platform
