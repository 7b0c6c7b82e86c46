// The transform on the SSE2 layer (the x86-64 baseline).

#include "engine/simd/FftKernels.h"

#if defined(__x86_64__)

#include "engine/simd/Sse2.h"

#include <cstdint>

namespace Cqt::Sse2 {
namespace {
#include "engine/simd/FftKernel.inc"
} // namespace
} // namespace Cqt::Sse2

namespace Cqt::simd {

void forwardSse2(const FftPlan& plan, const double* input, double* output) noexcept {
    Sse2::forwardTransform(plan, input, output);
}

} // namespace Cqt::simd

#else

namespace Cqt::simd {
// Never called: variantAvailable() reports Sse2 missing on this processor.
void forwardSse2(const FftPlan&, const double*, double*) noexcept {}
} // namespace Cqt::simd

#endif
