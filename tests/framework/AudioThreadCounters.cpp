/*
 * Counts the allocations and pthread lock calls a thread makes while a CountOnThisThread object is
 * alive on it. The lock functions are defined here under their library names, so calls bound to
 * them note the lock first and then forward to the next definition. Allocations come in through
 * NoteAllocation. Flag and totals are thread-local, so other threads do not disturb a count.
 * Sanitizer builds leave the wrappers out and report the counters as unavailable.
 */
#include "tests/framework/AudioThreadCounters.h"
#include "tests/framework/CountedAllocation.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_rt {
namespace {

thread_local bool tCounting = false;
thread_local uint64_t tAllocations = 0;
thread_local uint64_t tLocks = 0;

// Unused in sanitizer builds, where no wrapper calls it.
[[maybe_unused]] void NoteLock() noexcept
{
    if (tCounting)
        ++tLocks;
}

// Resolved on first use (possibly before main, from another static
// initialiser); the lookup is idempotent, the pointer atomic.
template <typename F>
F Real(std::atomic<F>& slot, const char* name) noexcept
{
    F f = slot.load(std::memory_order_relaxed);
    if (f == nullptr) {
        // RTLD_NEXT skips this definition; finding the wrapper itself would recurse without end.
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        slot.store(f, std::memory_order_relaxed);
    }
    return f;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);

std::atomic<MutexFn> realMutexLock{nullptr};
std::atomic<MutexFn> realMutexTryLock{nullptr};
std::atomic<RwFn> realRdLock{nullptr};
std::atomic<RwFn> realWrLock{nullptr};

} // namespace

void NoteAllocation() noexcept
{
    if (tCounting)
        ++tAllocations;
}

// aligned_alloc wants a multiple of the alignment; its blocks go back to free.
void* AlignedBlock(std::size_t size, std::size_t alignment) noexcept
{
    // Size 100 at alignment 64 gives 163 / 64 * 64 = 128; size 0 gives 0, so one whole alignment
    // unit is requested instead.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void FreeAligned(void* p) noexcept { std::free(p); }

CountOnThisThread::CountOnThisThread()
{
    // Scopes do not nest: an inner one zeroes the outer's totals and its end stops the counting.
    tAllocations = 0;
    tLocks = 0;
    tCounting = true;
}

CountOnThisThread::~CountOnThisThread()
{
    tCounting = false;
}

// Reads the calling thread's totals, so call it on the thread being counted.
Counts CountOnThisThread::Counted() const
{
    return {tAllocations, tLocks};
}

} // namespace testing_rt

bool testing_rt::CountersAvailable() noexcept
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

// The sanitizers bring their own lock functions (and allocation functions,
// which ReplacedAllocation.cpp leaves to them too).
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)

extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    testing_rt::NoteLock();
    return testing_rt::Real(testing_rt::realMutexLock, "pthread_mutex_lock")(m);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* m)
{
    // Noted before the attempt, so a failed try counts too.
    testing_rt::NoteLock();
    return testing_rt::Real(testing_rt::realMutexTryLock, "pthread_mutex_trylock")(m);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    testing_rt::NoteLock();
    return testing_rt::Real(testing_rt::realRdLock, "pthread_rwlock_rdlock")(l);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    testing_rt::NoteLock();
    return testing_rt::Real(testing_rt::realWrLock, "pthread_rwlock_wrlock")(l);
}

#endif
