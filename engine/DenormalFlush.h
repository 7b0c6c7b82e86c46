#pragma once
// Flush-to-zero and denormals-are-zero for the calling thread.
//
// When a loud signal stops, every recursive filter's state decays towards
// zero and passes through the subnormal range, where x86 cores take a slow
// microcode path for each operation (tens to hundreds of cycles). Setting
// FTZ (subnormal results become 0) and DAZ (subnormal inputs count as 0)
// makes silence cost what signal costs. Both are bits of the thread's SSE
// control register (MXCSR), so each thread sets them for itself: the audio
// thread for the length of each block, the workers for their lifetime.
//
// Effect on results: only values below 2.2e-308 change (to 0), far below
// anything audible or visible in the analysis. Rounding mode and exception
// masks are left as they are. On other processors these calls do nothing.
//
// Any thread; none of these blocks, allocates or fails.

#include <cstdint>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define CQT_HAS_MXCSR 1
#else
#define CQT_HAS_MXCSR 0
#endif

namespace Cqt {

// The calling thread's floating-point control word (MXCSR on x86, 0 elsewhere).
inline uint32_t floatingPointMode() noexcept {
#if CQT_HAS_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

// Puts back a control word returned by floatingPointMode() on this thread.
inline void setFloatingPointMode(uint32_t mode) noexcept {
#if CQT_HAS_MXCSR
    _mm_setcsr(mode);
#else
    (void)mode;
#endif
}

// MXCSR bits: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
inline constexpr uint32_t flushToZeroBit = 0x8000u;
inline constexpr uint32_t denormalsAreZeroBit = 0x0040u;

// Sets FTZ and DAZ on the calling thread, keeping every other bit; returns
// the previous control word for setFloatingPointMode().
inline uint32_t flushDenormals() noexcept {
    const uint32_t previous = floatingPointMode();
#if CQT_HAS_MXCSR
    setFloatingPointMode(previous | flushToZeroBit | denormalsAreZeroBit);
#endif
    return previous;
}

// True when both FTZ and DAZ are set on the calling thread (always false
// where there is no such control).
inline bool denormalsFlushed() noexcept {
#if CQT_HAS_MXCSR
    const uint32_t both = flushToZeroBit | denormalsAreZeroBit;
    return (floatingPointMode() & both) == both;
#else
    return false;
#endif
}

// Sets FTZ and DAZ for its lifetime on the thread that creates it and puts
// the previous mode back when destroyed; create and destroy it on the same
// thread. ScopedDenormalFlush(false) changes nothing (for comparisons).
class ScopedDenormalFlush {
public:
    explicit ScopedDenormalFlush(bool enable = true) noexcept
        : previous(floatingPointMode()), active(enable) {
        if (active) flushDenormals();
    }
    ~ScopedDenormalFlush() {
        if (active) setFloatingPointMode(previous);
    }
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
    uint32_t previous;
    bool active;
};

} // namespace Cqt
