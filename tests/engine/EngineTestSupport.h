#pragma once
// Small helpers shared by the engine's kernel, octave and engine tests.

#include "engine/ConstantQTransform.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace TestSupport {

// An engine laid out for `rate` and blocks of `blockLength`, with `tuning`
// and the kernels built and installed, as after a reset and the first block.
inline std::unique_ptr<Cqt::ConstantQTransform> makeEngine(double rate, double tuning, int32_t blockLength = 512) {
    auto engine = std::make_unique<Cqt::ConstantQTransform>();
    engine->setTuningNow(tuning);
    engine->computeBinFrequencies();
    engine->initialise(rate, blockLength);
    engine->processBlock(nullptr, 0);
    return engine;
}

inline double magnitude(const Cqt::Complex& c) { return std::hypot(c.re, c.im); }

// The magnitude a sine of amplitude 1 at a bin's centre gives in that bin:
// half the window's lag-one autocorrelation over sqrt(512).
inline double sineAtCentreGain() {
    double sum = 0;
    double w[512];
    for (int n = 0; n < 512; ++n) w[n] = 0.5 * (1 - std::cos(2 * std::numbers::pi * n / 511));
    for (int n = 1; n < 512; ++n) sum += w[n] * w[n - 1];
    return 0.5 * sum / std::sqrt(512.0);
}

} // namespace TestSupport
