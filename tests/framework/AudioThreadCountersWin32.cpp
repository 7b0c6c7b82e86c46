// The counters on Windows (MinGW, static runtime): the global allocation
// functions are replaced as on Linux (ReplacedAllocation.cpp); the pthread lock functions that
// std::mutex and std::shared_mutex reach (winpthreads) are wrapped at link
// time (-Wl,--wrap, see CMakeLists.txt), as nothing can be interposed in a
// static link.
//
// The wrappers find the counting thread's counts through a Win32 TLS slot,
// not a thread_local: MinGW's thread_local is emulated (emutls), and its
// first use on a thread locks a pthread mutex, which would come back here.
#include "tests/framework/AudioThreadCounters.h"
#include "tests/framework/CountedAllocation.h"
#include "platform/win32/Win32.h"

#include <pthread.h>

#include <atomic>

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace testing_rt {
namespace {

thread_local Counts tCounts;

// Set once, before main (a constructor's lock may come earlier: no slot yet
// means nobody counts).
std::atomic<bool> gSlotReady{false};
DWORD gSlot = TLS_OUT_OF_INDEXES;
const bool gSlotMade = [] {
    gSlot = TlsAlloc();
    gSlotReady.store(gSlot != TLS_OUT_OF_INDEXES);
    return true;
}();

Counts* Counting() noexcept
{
    return gSlotReady.load(std::memory_order_relaxed) ? static_cast<Counts*>(TlsGetValue(gSlot)) : nullptr;
}

void NoteLock() noexcept
{
    if (Counts* counts = Counting())
        ++counts->locks;
}

} // namespace

void NoteAllocation() noexcept
{
    if (Counts* counts = Counting())
        ++counts->allocations;
}

// msvcrt has no aligned_alloc; its aligned blocks need _aligned_free.
void* AlignedBlock(std::size_t size, std::size_t alignment) noexcept
{
    return _aligned_malloc(size == 0 ? 1 : size, alignment);
}

void FreeAligned(void* p) noexcept { _aligned_free(p); }

CountOnThisThread::CountOnThisThread()
{
    tCounts = Counts{};
    if (gSlotReady.load())
        TlsSetValue(gSlot, &tCounts);
}

CountOnThisThread::~CountOnThisThread()
{
    if (gSlotReady.load())
        TlsSetValue(gSlot, nullptr);
}

Counts CountOnThisThread::Counted() const
{
    return tCounts;
}

} // namespace testing_rt

bool testing_rt::CountersAvailable() noexcept
{
    return true;
}

extern "C" {
int __real_pthread_mutex_lock(pthread_mutex_t* m);
int __real_pthread_mutex_trylock(pthread_mutex_t* m);
int __real_pthread_rwlock_rdlock(pthread_rwlock_t* l);
int __real_pthread_rwlock_wrlock(pthread_rwlock_t* l);

int __wrap_pthread_mutex_lock(pthread_mutex_t* m)
{
    testing_rt::NoteLock();
    return __real_pthread_mutex_lock(m);
}

int __wrap_pthread_mutex_trylock(pthread_mutex_t* m)
{
    testing_rt::NoteLock();
    return __real_pthread_mutex_trylock(m);
}

int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    testing_rt::NoteLock();
    return __real_pthread_rwlock_rdlock(l);
}

int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    testing_rt::NoteLock();
    return __real_pthread_rwlock_wrlock(l);
}
}
