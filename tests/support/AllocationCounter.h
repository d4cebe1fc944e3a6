#pragma once

#include <cstddef>

/** Counts heap allocations and frees made on the calling thread while a scope is active, so a
    test can prove that a piece of code (processBlock above all) never touches the heap. */
class ScopedAllocationCounter
{
public:
    /** False in sanitizer builds, whose allocator cannot be interposed. */
    static bool isAvailable() noexcept;

    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    std::size_t getAllocations() const noexcept;
    std::size_t getFrees() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t allocationsAtStart, freesAtStart;
    bool wasCounting;
};
