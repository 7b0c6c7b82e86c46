// The transform on the AVX2 layer. This file alone is compiled with -mavx2
// (see CMakeLists.txt); everything in it but the entry point has internal
// linkage, so no AVX2 code can stand in for a baseline function elsewhere.

#include "engine/simd/FftKernels.h"

#if defined(__x86_64__)

#include "engine/simd/Avx2.h"

#include <cstdint>

namespace Cqt::Avx2 {
namespace {
#include "engine/simd/FftKernel.inc"
} // namespace
} // namespace Cqt::Avx2

namespace Cqt::simd {

void forwardAvx2(const FftPlan& plan, const double* input, double* output) noexcept {
    Avx2::forwardTransform(plan, input, output);
}

} // namespace Cqt::simd

#else

namespace Cqt::simd {
// Never called: variantAvailable() reports Avx2 missing on this processor.
void forwardAvx2(const FftPlan&, const double*, double*) noexcept {}
} // namespace Cqt::simd

#endif
