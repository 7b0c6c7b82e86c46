#pragma once
// A complex value as the engine stores it: real part first, then imaginary.
// Plain struct rather than std::complex so that products are the textbook
// four multiplications with no NaN/infinity recovery path.

namespace Cqt {

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

static_assert(sizeof(Complex) == 2 * sizeof(double));

} // namespace Cqt
