#include "engine/HalfBandDecimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace Cqt {

namespace {

// The theta series below converge within a handful of terms for any nome
// below 1 (the terms fall like q^(m^2)); the cap only matters for a
// nonsensical transition width, where it keeps set-up from spinning.
constexpr int maximumSeriesTerms = 1000;
constexpr double seriesStop = 1e-100;

} // namespace

EllipticModulus ellipticModulus(double transitionRadians) noexcept {
    const double pi = std::numbers::pi;
    EllipticModulus modulus;
    modulus.k = std::pow(std::tan((pi - transitionRadians) / 4.0), 2.0);
    const double s = std::sqrt(std::sqrt(1.0 - std::pow(modulus.k, 2.0)));
    const double e = 0.5 * (1.0 - s) / (1.0 + s);
    modulus.q = e + 2.0 * std::pow(e, 5.0) + 15.0 * std::pow(e, 9.0) + 150.0 * std::pow(e, 13.0);
    return modulus;
}

void HalfBandDecimator::configure(int32_t length, bool coefficientsOnly, double transitionWidth) {
    mCoefficients.clear();
    mTransitionRadians = 2.0 * std::numbers::pi * transitionWidth;
    mCoefficients = designCoefficients(mTransitionRadians, mOrder);

    // Even list positions feed path A, odd ones path B; a longer design than
    // the three sections per path can hold keeps its first six coefficients.
    for (std::size_t k = 0; k < 3; ++k) {
        if (2 * k < mCoefficients.size()) mPathA[k].coefficient = mCoefficients[2 * k];
        if (2 * k + 1 < mCoefficients.size()) mPathB[k].coefficient = mCoefficients[2 * k + 1];
    }

    if (coefficientsOnly) {
        mEvenBuffer.resize(0);
        mOddBuffer.resize(0);
        mOutputBuffer.resize(0);
        return;
    }

    // New buffers first, then the lengths: if an allocation fails, the stage
    // keeps its previous buffers and lengths, which still agree.
    const int32_t newInput = std::max(length, int32_t{0});
    const std::size_t half = static_cast<std::size_t>(newInput / 2);
    AlignedArray<double> even(half), odd(half), out(half);
    mEvenBuffer = std::move(even);
    mOddBuffer = std::move(odd);
    mOutputBuffer = std::move(out);
    mInputLength = newInput;
    mPhaseLength = newInput / 2;
    mOutputLength = newInput / 2;
}

std::vector<double> HalfBandDecimator::designCoefficients(double transitionRadians, uint64_t order) {
    std::vector<double> result;
    if (order < 3) return result;
    const uint64_t count = (order - 1) / 2;
    const double pi = std::numbers::pi;
    const double n = static_cast<double>(order);

    const auto [k, q] = ellipticModulus(transitionRadians);

    result.reserve(static_cast<std::size_t>(std::min<uint64_t>(count, 64)));
    for (uint64_t ci = 1; ci <= count; ++ci) {
        const double c = static_cast<double>(ci);

        double num = 0.0;
        for (int mi = 0; mi < maximumSeriesTerms; ++mi) {
            const double m = mi;
            const double term = std::pow(-1.0, m) * std::pow(q, m * (m + 1.0))
                                * std::sin((2.0 * m + 1.0) * pi * c / n);
            num += term;
            if (std::fabs(term) <= seriesStop) break;
        }

        double den = 0.0;
        for (int mi = 1; mi < maximumSeriesTerms; ++mi) {
            const double m = mi;
            const double term = std::pow(-1.0, m) * std::pow(q, m * m) * std::cos(2.0 * m * pi * c / n);
            den += term;
            if (std::fabs(term) <= seriesStop) break;
        }

        const double w = 2.0 * std::pow(q, 0.25) * num / (1.0 + 2.0 * den);
        const double w2 = std::pow(w, 2.0);
        const double x = std::pow((1.0 - w2 / k) * (1.0 - w2 * k), 0.5) / (1.0 + w2);
        result.push_back((1.0 - x) / (1.0 + x));
    }
    return result;
}

int32_t HalfBandDecimator::blockPairs(int32_t count) const noexcept {
    // Whole pairs only, and never more than the work buffers hold: an odd
    // block, a longer block or a coefficients-only stage stays in bounds.
    const int32_t available = static_cast<int32_t>(
        std::min({mEvenBuffer.size(), mOddBuffer.size(), mOutputBuffer.size()}));
    return std::clamp(std::min(count / 2, mPhaseLength), int32_t{0}, available);
}

namespace {

// One section's state in registers for the length of a block.
struct Section {
    double coefficient, previousInput, previousOutput;

    explicit Section(const AllpassSection& s) noexcept
        : coefficient(s.coefficient), previousInput(s.previousInput), previousOutput(s.previousOutput) {}
    void storeTo(AllpassSection& s) const noexcept {
        s.previousInput = previousInput;
        s.previousOutput = previousOutput;
    }
    // Exactly AllpassSection::step.
    double step(double x) noexcept {
        const double y = (x - previousOutput) * coefficient + previousInput;
        previousInput = x;
        previousOutput = y;
        return y;
    }
};

} // namespace

// The pipelined form of both modes. Each section's recursion is a chain of
// three dependent operations per sample, so running one section over a
// whole buffer (the plain form) waits on that chain at every sample. Here
// the six sections run in one loop, section k + 1 one pair behind section
// k: in iteration m, A0/B0 take pair m, A1/B1 pair m - 1 and A2/B2 pair
// m - 2, and the last-output register of each section is the next section's
// input one iteration later. The six recursions of an iteration are
// independent, so they overlap. Every section sees the same inputs in the
// same order and computes the same expression as in the plain form, so the
// outputs are identical bit for bit.
//
// Pair m is (older, newer) = (newer[2m - 1], newer[2m]), the older sample of
// pair 0 being `carry`; pairs >= 1.
void HalfBandDecimator::decimatePairs(const double* newer, double carry, int32_t pairs, double* out) noexcept {
    Section a0(mPathA[0]), a1(mPathA[1]), a2(mPathA[2]);
    Section b0(mPathB[0]), b1(mPathB[1]), b2(mPathB[2]);

    a0.step(newer[0]);
    b0.step(carry);
    if (pairs >= 2) {
        a1.step(a0.previousOutput);
        b1.step(b0.previousOutput);
        a0.step(newer[2]);
        b0.step(newer[1]);
        for (int32_t m = 2; m < pairs; ++m) {
            const double u = a2.step(a1.previousOutput);
            const double v = b2.step(b1.previousOutput);
            a1.step(a0.previousOutput);
            b1.step(b0.previousOutput);
            a0.step(newer[2 * m]);
            b0.step(newer[2 * m - 1]);
            out[m - 2] = (v + u) * 0.5;
        }
        // Drain: pair pairs - 2 through the last sections, then pair pairs - 1.
        const double u = a2.step(a1.previousOutput);
        const double v = b2.step(b1.previousOutput);
        out[pairs - 2] = (v + u) * 0.5;
    }
    a1.step(a0.previousOutput);
    b1.step(b0.previousOutput);
    const double u = a2.step(a1.previousOutput);
    const double v = b2.step(b1.previousOutput);
    out[pairs - 1] = (v + u) * 0.5;

    a0.storeTo(mPathA[0]);
    a1.storeTo(mPathA[1]);
    a2.storeTo(mPathA[2]);
    b0.storeTo(mPathB[0]);
    b1.storeTo(mPathB[1]);
    b2.storeTo(mPathB[2]);
}

const double* HalfBandDecimator::processBlock(const double* input, int32_t count) noexcept {
    const int32_t pairs = blockPairs(count);
    double* out = mOutputBuffer.data();
    if (pairs == 0) return out;
    // Output m pairs input[2m - 1] (the carry for m = 0) with input[2m].
    decimatePairs(input, mBlockCarry, pairs, out);
    mBlockCarry = input[2 * pairs - 1];
    return out;
}

int32_t HalfBandDecimator::processRun(const double* input, int32_t count, double* output) noexcept {
    if (count <= 0) return 0;
    // With phase set, input[0] completes a pair with the previous sample;
    // otherwise input[0] opens one and input[1] completes it. From there
    // every second sample completes a pair: the block-mode layout, shifted.
    const int32_t first = mPhase ? 0 : 1;
    const int32_t pairs = count > first ? (count - first + 1) / 2 : 0;
    if (pairs > 0) decimatePairs(input + first, mPhase ? mPreviousInput : input[0], pairs, output);
    mPreviousInput = input[count - 1];
    if (count % 2 != 0) mPhase = !mPhase;
    return pairs;
}

const double* HalfBandDecimator::processBlockPlain(const double* input, int32_t count) noexcept {
    const int32_t pairs = blockPairs(count);
    double* even = mEvenBuffer.data();
    double* odd = mOddBuffer.data();
    for (int32_t m = 0; m < pairs; ++m) {
        even[m] = input[2 * m];
        odd[m] = input[2 * m + 1];
    }
    // Path B lags by one sample across blocks: after the swaps odd[m] holds
    // input[2m - 1] and the carry holds this block's last odd sample.
    for (int32_t m = 0; m < pairs; ++m) std::swap(odd[m], mBlockCarry);

    // Each section walks its whole buffer before the next one runs.
    for (int k = 0; k < 3; ++k) {
        AllpassSection& a = mPathA[k];
        for (int32_t m = 0; m < pairs; ++m) even[m] = a.step(even[m]);
        AllpassSection& b = mPathB[k];
        for (int32_t m = 0; m < pairs; ++m) odd[m] = b.step(odd[m]);
    }

    double* out = mOutputBuffer.data();
    for (int32_t m = 0; m < pairs; ++m) out[m] = (odd[m] + even[m]) * 0.5;
    return out;
}

HalfBandDecimator::SampleOutput HalfBandDecimator::processSample(double x) noexcept {
    SampleOutput result;
    if (mPhase) {
        const double u = mPathA[2].step(mPathA[1].step(mPathA[0].step(x)));
        const double v = mPathB[2].step(mPathB[1].step(mPathB[0].step(mPreviousInput)));
        result.y = (u + v) * 0.5;
        result.produced = true;
    }
    mPreviousInput = x;
    mPhase = !mPhase;
    return result;
}

HalfBandDecimator::Memory HalfBandDecimator::memory() const noexcept {
    Memory m;
    for (int k = 0; k < 3; ++k) {
        m.pathA[k] = mPathA[k];
        m.pathB[k] = mPathB[k];
    }
    m.blockCarry = mBlockCarry;
    m.previousInput = mPreviousInput;
    m.phase = mPhase;
    return m;
}

void HalfBandDecimator::setMemory(const Memory& memory) noexcept {
    for (int k = 0; k < 3; ++k) {
        mPathA[k] = memory.pathA[k];
        mPathB[k] = memory.pathB[k];
    }
    mBlockCarry = memory.blockCarry;
    mPreviousInput = memory.previousInput;
    mPhase = memory.phase;
}

} // namespace Cqt
