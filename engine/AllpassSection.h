#pragma once
// One first-order allpass section, (a + z^-1) / (1 + a z^-1), run at the
// rate of the path it sits in. Two chains of three such sections make a
// half-band decimator (HalfBandDecimator.h). One multiply and two adds per
// sample; the state is the last input and the last output.

namespace Cqt {

struct AllpassSection {
    double coefficient = 0.0;
    double previousInput = 0.0;
    double previousOutput = 0.0;

    // Audio thread, never blocks.
    double step(double x) noexcept {
        const double y = (x - previousOutput) * coefficient + previousInput;
        previousInput = x;
        previousOutput = y;
        return y;
    }
};

} // namespace Cqt
