/*
 * Measures whether a piece of code behaves like an audio callback, by running it on a dedicated
 * thread and recording allocations, blocking lock waits and system calls. Lock waits are counted
 * by interposing the pthread and semaphore wait functions, which bump a thread-local counter and
 * forward to glibc's own definitions. System calls are caught by a seccomp filter that
 * RealtimeThread's thread installs on itself; each refused call raises SIGSYS, and a process-wide
 * handler records its number in a fixed array. The controlling thread and the guarded thread hand
 * work back and forth through one futex state word, which is the only system call the filter lets
 * through besides exit and signal return. RealtimeViolations gathers the counts and call numbers
 * and formats them for test messages.
 */
#include "RealtimeGuard.h"
#include "AllocationCounter.h"
#include "SanitizerBuild.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <dlfcn.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// The interposers are compiled only outside sanitizer builds; there, isAvailable reports false and
// the counter stays at zero.
#define SELVANE_COUNT_LOCKS (! SELVANE_SANITIZER_BUILD)

namespace
{
// Thread-local, so only waits on a thread whose own ScopedBlockingLockCounter is alive are
// counted.
thread_local bool countingLocks = false;
// A running total that is never reset; each counter reports the difference from its starting
// value.
thread_local std::size_t blockingLocks = 0;

inline void noteBlockingLock() noexcept
{
    if (countingLocks)
        ++blockingLocks;
}

/** glibc's own definition of an interposed function, looked up on first use. dlsym reaches the
    dynamic loader's internal locks, never the interposed ones, so this cannot recurse. */
template <typename Function>
Function* nextDefinition (std::atomic<void*>& cache, const char* name) noexcept
{
    // Relaxed ordering is enough: two threads racing here both ask dlsym for the same name and
    // store the same address.
    auto* found = cache.load (std::memory_order_relaxed);

    if (found == nullptr)
    {
        found = dlsym (RTLD_NEXT, name);
        cache.store (found, std::memory_order_relaxed);
    }

    return reinterpret_cast<Function*> (found);
}
} // namespace

#if SELVANE_COUNT_LOCKS
 // Each interposer counts the call, then forwards to glibc. Try-locks are left alone: they never
 // wait. The exception specifications match glibc's declarations.
 #define SELVANE_BLOCKING_CALL(name, signature, arguments)                       \
     namespace { std::atomic<void*> name##Definition { nullptr }; }              \
     extern "C" int name signature                                               \
     {                                                                           \
         noteBlockingLock();                                                     \
         return nextDefinition<int signature> (name##Definition, #name) arguments; \
     }

 #define SELVANE_NOTHROW_BLOCKING_CALL(name, signature, arguments)               \
     namespace { std::atomic<void*> name##Definition { nullptr }; }              \
     extern "C" int name signature noexcept                                      \
     {                                                                           \
         noteBlockingLock();                                                     \
         return nextDefinition<int signature> (name##Definition, #name) arguments; \
     }

using Deadline = const struct timespec*;

// The timed and clock variants are counted as well, since they can still sleep until their
// deadline.
SELVANE_NOTHROW_BLOCKING_CALL (pthread_mutex_lock, (pthread_mutex_t* m), (m))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_mutex_timedlock, (pthread_mutex_t* m, Deadline t), (m, t))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_mutex_clocklock, (pthread_mutex_t* m, clockid_t c, Deadline t), (m, c, t))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_rwlock_timedrdlock, (pthread_rwlock_t* l, Deadline t), (l, t))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_rwlock_timedwrlock, (pthread_rwlock_t* l, Deadline t), (l, t))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_rwlock_clockrdlock, (pthread_rwlock_t* l, clockid_t c, Deadline t), (l, c, t))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_rwlock_clockwrlock, (pthread_rwlock_t* l, clockid_t c, Deadline t), (l, c, t))
SELVANE_NOTHROW_BLOCKING_CALL (pthread_spin_lock, (pthread_spinlock_t* l), (l))
SELVANE_BLOCKING_CALL (pthread_cond_wait, (pthread_cond_t* v, pthread_mutex_t* m), (v, m))
SELVANE_BLOCKING_CALL (pthread_cond_timedwait, (pthread_cond_t* v, pthread_mutex_t* m, Deadline t), (v, m, t))
SELVANE_BLOCKING_CALL (pthread_cond_clockwait, (pthread_cond_t* v, pthread_mutex_t* m, clockid_t c, Deadline t), (v, m, c, t))
SELVANE_BLOCKING_CALL (sem_wait, (sem_t* s), (s))
SELVANE_BLOCKING_CALL (sem_timedwait, (sem_t* s, Deadline t), (s, t))
SELVANE_BLOCKING_CALL (sem_clockwait, (sem_t* s, clockid_t c, Deadline t), (s, c, t))
#endif

bool ScopedBlockingLockCounter::isAvailable() noexcept
{
    return SELVANE_COUNT_LOCKS != 0;
}

// Saving the previous flag lets scopes nest: if an outer counter starts at 0 and an inner one at
// 3, and two waits happen inside the inner one, the inner reports 2, the outer 5, and the outer
// keeps counting after the inner ends.
ScopedBlockingLockCounter::ScopedBlockingLockCounter() noexcept
    : locksAtStart (blockingLocks), wasCounting (countingLocks)
{
    countingLocks = true;
}

ScopedBlockingLockCounter::~ScopedBlockingLockCounter() noexcept
{
    countingLocks = wasCounting;
}

// blockingLocks is thread-local, so this must be read on the thread that built the counter.
std::size_t ScopedBlockingLockCounter::getBlockingLocks() const noexcept { return blockingLocks - locksAtStart; }

//==============================================================================
bool RealtimeViolations::any() const noexcept
{
    return allocations != 0 || frees != 0 || blockingLocks != 0 || ! systemCalls.empty();
}

void RealtimeViolations::add (const RealtimeViolations& other)
{
    allocations += other.allocations;
    frees += other.frees;
    blockingLocks += other.blockingLocks;

    // The list is capped at 64 entries, matching the trap array; further calls are dropped while
    // the counts are still summed.
    for (auto call : other.systemCalls)
        if (systemCalls.size() < 64)
            systemCalls.push_back (call);
}

std::string RealtimeViolations::describe() const
{
    // Names for the calls most likely to appear; any other number is printed with a leading #, so
    // 999 shows as #999.
    static const struct { long number; const char* name; } knownCalls[] = {
        { SYS_read, "read" }, { SYS_write, "write" }, { SYS_openat, "openat" }, { SYS_close, "close" },
        { SYS_mmap, "mmap" }, { SYS_munmap, "munmap" }, { SYS_mremap, "mremap" }, { SYS_brk, "brk" },
        { SYS_madvise, "madvise" }, { SYS_mprotect, "mprotect" }, { SYS_futex, "futex" },
        { SYS_sched_yield, "sched_yield" }, { SYS_nanosleep, "nanosleep" }, { SYS_clock_nanosleep, "clock_nanosleep" },
        { SYS_clock_gettime, "clock_gettime" }, { SYS_gettimeofday, "gettimeofday" }, { SYS_getpid, "getpid" },
        { SYS_gettid, "gettid" }, { SYS_ioctl, "ioctl" }, { SYS_rt_sigprocmask, "rt_sigprocmask" },
    };

    // For one trapped futex call and nothing else the result reads "0 allocations, 0 frees, 0
    // blocking locks, 1 system calls futex".
    std::string text = std::to_string (allocations) + " allocations, " + std::to_string (frees) + " frees, "
                     + std::to_string (blockingLocks) + " blocking locks, " + std::to_string (systemCalls.size())
                     + " system calls";

    for (auto call : systemCalls)
    {
        std::string name = "#" + std::to_string (call);

        for (const auto& known : knownCalls)
            if (known.number == call)
                name = known.name;

        text += " " + name;
    }

    return text;
}

//==============================================================================
namespace
{
// Filled by the SIGSYS handler, so only lock-free atomics and a fixed array. One guarded thread
// runs at a time.
std::array<std::atomic<long>, 64> trappedCalls {};
// Keeps counting past the array's size; readers clamp it, so a 70th call is counted but its number
// is not stored.
std::atomic<int> numTrappedCalls { 0 };
// The trap array and the handler are process-wide, so the constructor claims this flag and refuses
// a second guarded thread.
std::atomic<bool> guardedThreadExists { false };

// Runs on the guarded thread at each trapped call; si_syscall holds the call number, and the saved
// RAX becomes the call's result when the thread resumes.
void onTrappedSystemCall (int, siginfo_t* info, void* context)
{
    const auto index = numTrappedCalls.fetch_add (1);

    if (index < (int) trappedCalls.size())
        trappedCalls[(size_t) index].store (info->si_syscall);

    // The call was never made; it returns as refused.
    static_cast<ucontext_t*> (context)->uc_mcontext.gregs[REG_RAX] = -EPERM;
}

// SA_SIGINFO is needed for the handler to receive the siginfo and context it reads. This is called
// only once per process, through a static in the constructor.
void installTrapHandler()
{
    struct sigaction action {};
    action.sa_sigaction = onTrappedSystemCall;
    action.sa_flags = SA_SIGINFO;
    sigemptyset (&action.sa_mask);
    sigaction (SIGSYS, &action, nullptr);
}

// Walk of the state word: starting until the thread has tried to install its filter, then idle;
// run sets running; the guarded thread sets finished; run returns it to idle; the destructor sets
// quitting.
enum ThreadState : std::uint32_t
{
    starting,
    idle,
    running,
    finished,
    quitting
};

// Returns at once if the word no longer holds expected, so a change between the caller's load and
// this call is not missed.
long futexWait (std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    return syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWake (std::atomic<std::uint32_t>& word) noexcept
{
    // Wakes every waiter, since both the controlling thread and the guarded thread sleep on this
    // same word.
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
} // namespace

struct RealtimeThread::Shared
{
    // Its address is written into the filter, so Shared is heap-allocated and must not move while
    // the thread lives.
    std::atomic<std::uint32_t> state { starting };
    // Written by the guarded thread before its release store of idle, and read by the constructor
    // only after it sees the state leave starting.
    bool filterInstalled = false;
    // Points at run's argument, valid only while run is waiting.
    const std::function<void()>* work = nullptr;
    // Written before the guarded thread stores finished, and read by run after it sees finished.
    std::size_t allocations = 0, frees = 0, locks = 0;

    /** Everything but exit, exit_group, rt_sigreturn and a futex call on the state word traps. */
    bool installFilter()
    {
        // BPF loads 32-bit words, so the 64-bit address is compared in two halves; on
        // little-endian x86-64 the low half sits first in the argument slot.
        const auto address = reinterpret_cast<std::uint64_t> (&state);
        const auto low = static_cast<std::uint32_t> (address);
        const auto high = static_cast<std::uint32_t> (address >> 32);
        constexpr auto firstArgument = offsetof (seccomp_data, args);

        // Jump offsets count from the next instruction: exit at 4 jumps 10 to 15 (allow),
        // exit_group 5+1+9 and rt_sigreturn 6+1+8 land there too, and futex at 7 jumps 1 to 9 for
        // the address check. rt_sigreturn must pass, or returning from the SIGSYS handler would
        // itself trap.
        sock_filter program[] = {
            /*  0 */ BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
            /*  1 */ BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            /*  2 */ BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            /*  3 */ BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
            /*  4 */ BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 10, 0),
            /*  5 */ BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 9, 0),
            /*  6 */ BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 8, 0),
            /*  7 */ BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_futex, 1, 0),
            /*  8 */ BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            /*  9 */ BPF_STMT (BPF_LD | BPF_W | BPF_ABS, firstArgument),
            /* 10 */ BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, low, 1, 0),
            /* 11 */ BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            /* 12 */ BPF_STMT (BPF_LD | BPF_W | BPF_ABS, firstArgument + 4),
            /* 13 */ BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, high, 1, 0),
            /* 14 */ BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            /* 15 */ BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };

        sock_fprog filter { (unsigned short) std::size (program), program };

        // Without SECCOMP_FILTER_FLAG_TSYNC only this thread is filtered.
        return prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
            && syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
    }

    static void* threadMain (void* context)
    {
        auto& shared = *static_cast<Shared*> (context);

        // A thread's first allocation sets up its malloc arena with mmap; an audio thread has long
        // done that before its first callback, so do it before the filter goes on.
        void* volatile firstAllocation = std::malloc (1);
        std::free (firstAllocation);

        // If installation fails the thread skips serve and exits at once; the constructor sees the
        // flag and joins it.
        shared.filterInstalled = shared.installFilter();
        shared.state.store (idle, std::memory_order_release);
        futexWake (shared.state);

        if (shared.filterInstalled)
            shared.serve();

        // glibc's thread exit makes system calls of its own; the kernel still clears the thread
        // id and wakes the joiner.
        syscall (SYS_exit, 0);
        return nullptr;
    }

    void serve()
    {
        for (;;)
        {
            const auto current = state.load (std::memory_order_acquire);

            if (current == quitting)
                return;

            // In idle or finished, sleep until the state changes; only running or quitting lead
            // anywhere.
            if (current != running)
            {
                futexWait (state, current);
                continue;
            }

            {
                // Both counters are thread-local, so they are built here on the guarded thread,
                // and their results are copied out before they go out of scope.
                const ScopedAllocationCounter allocationCounter;
                const ScopedBlockingLockCounter lockCounter;
                (*work)();
                allocations = allocationCounter.getAllocations();
                frees = allocationCounter.getFrees();
                locks = lockCounter.getBlockingLocks();
            }

            // The release store publishes the three counts to run's acquire load.
            state.store (finished, std::memory_order_release);
            futexWake (state);
        }
    }
};

bool RealtimeThread::isAvailable()
{
    // PR_GET_SECCOMP returns 0 only when the kernel supports seccomp and the calling thread is not
    // already in a seccomp mode.
    return ! SELVANE_SANITIZER_BUILD && prctl (PR_GET_SECCOMP, 0, 0, 0, 0) == 0;
}

RealtimeThread::RealtimeThread()
    : shared (new Shared())
{
    if (guardedThreadExists.exchange (true))
        throw std::logic_error ("only one guarded thread may exist at a time");

    // A function-local static, so the SIGSYS handler is installed once however many guarded
    // threads are made in turn.
    static const bool handlerInstalled = (installTrapHandler(), true);
    (void) handlerInstalled;

    // The destructor does not run when the constructor throws, so this releases shared and the
    // single-thread slot itself.
    const auto fail = [this] (const char* reason)
    {
        delete shared;
        guardedThreadExists = false;
        throw std::runtime_error (reason);
    };

    pthread_t thread {};
    if (pthread_create (&thread, nullptr, Shared::threadMain, shared) != 0)
        fail ("the guarded thread could not be started");

    // Sleeps until the guarded thread has tried its filter and left starting.
    for (auto current = shared->state.load(); current == starting; current = shared->state.load())
        futexWait (shared->state, current);

    if (! shared->filterInstalled)
    {
        pthread_join (thread, nullptr);
        fail ("the seccomp filter could not be installed");
    }

    // A nonzero id tells the destructor there is a live thread to stop and join.
    threadId = (unsigned long) thread;
}

RealtimeThread::~RealtimeThread()
{
    if (threadId != 0)
    {
        shared->state.store (quitting, std::memory_order_release);
        futexWake (shared->state);
        pthread_join ((pthread_t) threadId, nullptr);
    }

    delete shared;
    guardedThreadExists = false;
}

RealtimeViolations RealtimeThread::run (const std::function<void()>& work)
{
    // Cleared before the thread starts, so only this run's trapped calls are reported.
    numTrappedCalls = 0;
    shared->work = &work;
    shared->state.store (running, std::memory_order_release);
    futexWake (shared->state);

    for (auto current = shared->state.load (std::memory_order_acquire); current != finished;
         current = shared->state.load (std::memory_order_acquire))
        futexWait (shared->state, current);

    RealtimeViolations violations;
    violations.allocations = shared->allocations;
    violations.frees = shared->frees;
    violations.blockingLocks = shared->locks;

    const auto numCalls = std::min (numTrappedCalls.load(), (int) trappedCalls.size());
    for (int i = 0; i < numCalls; ++i)
        violations.systemCalls.push_back (trappedCalls[(size_t) i].load());

    // No wake is needed: the guarded thread stays asleep on finished until the next run or the
    // destructor changes the word and wakes it.
    shared->state.store (idle, std::memory_order_release);
    return violations;
}
