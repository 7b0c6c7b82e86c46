// pthread_create interposed for the processor tests; see ThreadCreateLimit.h.
#include "tests/processor/ThreadCreateLimit.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

// Defines the shared count and a pthread_create that checks it before forwarding to the real one;
// with the sanitizer macros set, only the count is defined here.
std::atomic<int> gThreadCreationsLeft{-1};

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT looks past this definition to the next in search order; calling pthread_create by
    // name would recurse.
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!TakeThreadCreation())
        return EAGAIN;
    return real(thread, attr, start, arg);
}
#endif
