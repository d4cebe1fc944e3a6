#include "AllocationCounter.h"
#include "SanitizerBuild.h"

#include <cerrno>
#include <cstring>

// The test program interposes the C allocator, which JUCE's heap blocks and the C++ operators
// new and delete all end in, and forwards to glibc's own entry points. Sanitizer builds bring
// their own allocator, so there the counter is compiled out and reports itself as unavailable.
#define SELVANE_COUNT_ALLOCATIONS (! SELVANE_SANITIZER_BUILD)

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t frees = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

inline void noteFree (void* p) noexcept
{
    if (counting && p != nullptr)
        ++frees;
}
} // namespace

#if SELVANE_COUNT_ALLOCATIONS
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

void free (void* p)
{
    noteFree (p);
    __libc_free (p);
}
}
#endif

bool ScopedAllocationCounter::isAvailable() noexcept
{
    return SELVANE_COUNT_ALLOCATIONS != 0;
}

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : allocationsAtStart (allocations), freesAtStart (frees), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    counting = wasCounting;
}

std::size_t ScopedAllocationCounter::getAllocations() const noexcept { return allocations - allocationsAtStart; }
std::size_t ScopedAllocationCounter::getFrees() const noexcept { return frees - freesAtStart; }
