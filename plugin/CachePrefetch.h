#pragma once
// Asks the core to bring an object's memory into its caches before the code
// that reads it runs. A worker that wakes every 10 or 20 ms finds its data
// gone from the core's caches (other work ran there meanwhile), and code
// that walks several small arrays takes those misses one after another;
// asked for together, the lines arrive side by side while the code before
// them runs. A hint only: no fault, no wait, no effect on any result.

#include <cstddef>

// The line size of the x86-64 and ARMv8 cores the plug-in runs on: data
// written by different threads is kept this far apart, so that a store by
// one never takes a line another thread is reading or writing.
inline constexpr std::size_t cacheLineBytes = 64;

#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

inline void PrefetchBytes(const void* begin, std::size_t bytes) noexcept
{
    constexpr std::size_t line = cacheLineBytes;
    const char* p = static_cast<const char*>(begin);
    for (std::size_t at = 0; at < bytes; at += line) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(p + at);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
        _mm_prefetch(p + at, _MM_HINT_T0);
#else
        (void)p;
#endif
    }
}
