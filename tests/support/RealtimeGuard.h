#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/** Counts calls that can put the calling thread to sleep on a lock (mutex, read-write lock,
    condition variable, semaphore and spin lock waits; a try-lock never blocks and is not
    counted) while a scope is active on that thread. */
class ScopedBlockingLockCounter
{
public:
    /** False in sanitizer builds, whose runtime intercepts the same functions. */
    static bool isAvailable() noexcept;

    ScopedBlockingLockCounter() noexcept;
    ~ScopedBlockingLockCounter() noexcept;

    std::size_t getBlockingLocks() const noexcept;

    ScopedBlockingLockCounter (const ScopedBlockingLockCounter&) = delete;
    ScopedBlockingLockCounter& operator= (const ScopedBlockingLockCounter&) = delete;

private:
    std::size_t locksAtStart;
    bool wasCounting;
};

/** What a piece of code did that an audio thread must never do. */
struct RealtimeViolations
{
    std::size_t allocations = 0;
    std::size_t frees = 0;
    std::size_t blockingLocks = 0;
    std::vector<long> systemCalls; // numbers of the trapped calls, in order

    bool any() const noexcept;
    void add (const RealtimeViolations& other);
    std::string describe() const;
};

/** A thread that runs measured code under a seccomp filter of its own, so that every system call
    it makes (not only the libc wrappers one thinks of) is trapped, recorded and made to fail
    with EPERM, while its heap use and blocking locks are counted as well.

    The measured code must only do what an audio callback does: no test assertions, no printing.
    Between runs the thread sleeps on a futex word, the one call its filter lets through; it ends
    with a raw exit so that glibc's thread-exit path never runs under the filter. */
class RealtimeThread
{
public:
    /** False in sanitizer builds and where the kernel lacks seccomp filters. */
    static bool isAvailable();

    RealtimeThread();
    ~RealtimeThread();

    /** Runs work on the guarded thread and waits for it. */
    RealtimeViolations run (const std::function<void()>& work);

    RealtimeThread (const RealtimeThread&) = delete;
    RealtimeThread& operator= (const RealtimeThread&) = delete;

private:
    struct Shared;
    Shared* shared;
    unsigned long threadId = 0;
};
