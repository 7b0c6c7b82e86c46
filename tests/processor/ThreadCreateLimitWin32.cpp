// pthread_create (winpthreads) wrapped at link time for the processor
// tests (-Wl,--wrap=pthread_create); see ThreadCreateLimit.h.
#include "tests/processor/ThreadCreateLimit.h"

#include <pthread.h>

#include <cerrno>

std::atomic<int> gThreadCreationsLeft{-1};

extern "C" {
int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg);

int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    if (!TakeThreadCreation())
        return EAGAIN;
    return __real_pthread_create(thread, attr, start, arg);
}
}
