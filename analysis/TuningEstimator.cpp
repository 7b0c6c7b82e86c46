#include "analysis/TuningEstimator.h"

#include "analysis/BinFrequency.h"

#include <cmath>
#include <numbers>

namespace Analysis {

namespace {

constexpr double cellCents = 0.5;
// Weight at which the evidence counts as complete: about a second of one
// clear note, or a few jobs of a chord.
constexpr double fullEvidence = 20.0;
constexpr int smoothCells = 8;   // +-4 cents
constexpr int windowCells = 20;  // +-10 cents
// Notes below this share of the loudest true level do not vote.
constexpr double minimumShare = 0.01;

// The outer registers by note (0 = C1, 45 = A4): the bass below C3, where
// a piano's stretch reaches 3 cents and more, and the treble from C6.
constexpr int bassBelow = 24;
constexpr int trebleFrom = 60;

// A vote's weight in the middle histogram: full within a minor third of A4,
// the span a tuner sets straight from the reference, halved for each whole
// tone beyond, as a stretched tuning moves off the reference faster the
// further out a note lies.
double middleWeight(int n) noexcept {
    constexpr int a4 = 45;
    constexpr double core = 3.0;
    constexpr double halving = 2.0;
    const double beyond = std::fabs(static_cast<double>(n - a4)) - core;
    return beyond > 0.0 ? std::exp2(-beyond / halving) : 1.0;
}

// How far the bass lies flat of the votes near A4, or the treble sharp of
// them, in cents: from leanFrom the estimate begins to follow the middle, from
// leanFull it follows the middle alone. Below leanFrom instruments' own
// samples (a few cents off equal temperament each) explain the difference;
// a stretched piano's bass lies 5 to 20 cents flat.
constexpr double leanFrom = 1.5;
constexpr double leanFull = 4.5;

double wrapSemitone(double cents) noexcept { return cents - 100.0 * std::floor((cents + 50.0) / 100.0); }

} // namespace

TuningEstimator::TuningEstimator(double timeConstantSeconds, double jobSeconds) noexcept
    : mDecay(timeConstantSeconds > 0.0 ? std::exp(-jobSeconds / timeConstantSeconds) : 1.0) {}

void TuningEstimator::reset() noexcept {
    for (double& h : mHistogram) h = 0.0;
    for (double& h : mMiddle) h = 0.0;
    for (auto& r : mLeans) r[0] = r[1] = 0.0;
    mStretch = 0.0;
    mOffset = 0.0;
    mConfidence = 0.0;
    mTotal = 0.0;
}

void TuningEstimator::update(const NoteFrame& frame, const NoteSpectrum& spectrum, double tuningHz) noexcept {
    if (mDecay < 1.0) {
        for (double& h : mHistogram) h *= mDecay;
        for (double& h : mMiddle) h *= mDecay;
        for (auto& r : mLeans) {
            r[0] *= mDecay;
            r[1] *= mDecay;
        }
    }
    if (tuningHz > 0.0 && spectrum.peak > 0.0) {
        const double tuningCents = 1200.0 * std::log2(tuningHz / 440.0);
        // The partials' true levels: the bin that measured a partial lies
        // within a quarter of a semitone of it but still sees it somewhat
        // below its level, the less the nearer the partial is to a
        // neighbouring bin. Bins at the input's estimated tuning
        // (cents - offset near 0) and those a quarter tone above them (near
        // +-50): the distance to the nearest of them.
        double level[noteCount];
        double loudest = 0.0;
        for (int n = 0; n < noteCount; ++n) {
            level[n] = 0.0;
            const double c = frame.cents[n];
            if (std::isnan(c) || !spectrum.salient[n] || spectrum.inharmonicPartial[n]) continue;
            const double m = spectrum.magnitudes[n];
            if ((n > 0 && spectrum.magnitudes[n - 1] > m) || (n + 1 < noteCount && spectrum.magnitudes[n + 1] > m))
                continue;
            const double offset = frame.inputOffsetCents;
            const double fromBins = c - offset;
            const double fromNearest = frame.centsLevels[n] > 0.0 ? fromBins - 50.0 * std::round(fromBins / 50.0) : fromBins;
            level[n] = m / kernelResponse(fromNearest, frame.nominalCycles[binOf(n)] * std::exp2(offset / 1200.0));
            if (level[n] > loudest) loudest = level[n];
        }
        for (int n = 0; n < noteCount; ++n) {
            if (!(level[n] >= minimumShare * loudest) || !(level[n] > 0.0)) continue;
            const double c = frame.cents[n];
            const double weight = std::sqrt(level[n] / loudest);
            // Position in cells, 0..cells, split between its two cells.
            const double at = (wrapSemitone(c + tuningCents) + 50.0) / cellCents;
            const double below = std::floor(at);
            const double share = at - below;
            const int i = static_cast<int>(below) % cells;
            mHistogram[i] += weight * (1.0 - share);
            mHistogram[(i + 1) % cells] += weight * share;
            const double middle = weight * middleWeight(n);
            mMiddle[i] += middle * (1.0 - share);
            mMiddle[(i + 1) % cells] += middle * share;
            const double angle = 2.0 * std::numbers::pi * at / cells;
            const double x = std::cos(angle), y = std::sin(angle);
            mLeans[0][0] += middle * x;
            mLeans[0][1] += middle * y;
            if (n < bassBelow || n >= trebleFrom) {
                double(&r)[2] = mLeans[n < bassBelow ? 1 : 2];
                r[0] += weight * x;
                r[1] += weight * y;
            }
        }
    }
    estimate();
}

void TuningEstimator::estimate() noexcept {
    double all = 0.0, middle = 0.0;
    for (int i = 0; i < cells; ++i) {
        all += mHistogram[i];
        middle += mMiddle[i];
    }
    mTotal = all;
    if (!(all > 1e-9)) {
        mConfidence = 0.0;
        mOffset = 0.0;
        mStretch = 0.0;
        return;
    }
    mStretch = middle > 1e-9 ? stretchShare() : 0.0;
    // Each histogram at unit total, mixed by the stretch found.
    double histogram[cells];
    const double fromAll = (1.0 - mStretch) / all;
    const double fromMiddle = mStretch > 0.0 ? mStretch / middle : 0.0;
    for (int i = 0; i < cells; ++i) histogram[i] = fromAll * mHistogram[i] + fromMiddle * mMiddle[i];
    const double total = 1.0;
    // The smoothing's triangle (weights 9 - |k| for |k| <= 8) is a box of 9
    // cells applied twice: two running sums over the histogram with its
    // wrap-around copied to both ends, a few hundred additions in place of
    // 17 multiply-adds per cell.
    constexpr int half = smoothCells / 2;
    constexpr int width = 2 * half + 1;
    static_assert(2 * half == smoothCells, "the triangle splits into two equal boxes");
    double padded[cells + 2 * smoothCells];
    for (int k = 0; k < smoothCells; ++k) {
        padded[k] = histogram[cells - smoothCells + k];
        padded[cells + smoothCells + k] = histogram[k];
    }
    for (int k = 0; k < cells; ++k) padded[smoothCells + k] = histogram[k];
    // once[j]: the box sum centred on cell j - half, j = 0..cells + smoothCells - 1.
    double once[cells + smoothCells];
    double run = 0.0;
    for (int k = 0; k < width; ++k) run += padded[k];
    once[0] = run;
    for (int j = 1; j < cells + smoothCells; ++j) {
        run += padded[j + width - 1] - padded[j - 1];
        once[j] = run;
    }
    int best = 0;
    double bestValue = -1.0;
    run = 0.0;
    for (int k = 0; k < width; ++k) run += once[k];
    for (int i = 0; i < cells; ++i) {
        if (i > 0) run += once[i + width - 1] - once[i - 1];
        if (run > bestValue) {
            bestValue = run;
            best = i;
        }
    }
    // Circular mean of the window around the peak, relative to the peak.
    double mass = 0.0, sum = 0.0;
    for (int k = -windowCells; k <= windowCells; ++k) {
        const double h = histogram[(best + k + cells) % cells];
        mass += h;
        sum += h * k;
    }
    const double centre = best * cellCents - 50.0 + (mass > 0.0 ? sum / mass * cellCents : 0.0);
    mOffset = wrapSemitone(centre);
    const double evenShare = (2.0 * windowCells + 1.0) / cells;
    double concentration = (mass / total - evenShare) / (1.0 - evenShare);
    if (concentration < 0.0) concentration = 0.0;
    if (concentration > 1.0) concentration = 1.0;
    mConfidence = concentration * (1.0 - std::exp(-all / fullEvidence));
}

double TuningEstimator::stretchShare() const noexcept {
    // Each sum's mean position in cents, and the length of its resultant:
    // its evidence, less where its votes scatter.
    double mean[3], length[3];
    for (int r = 0; r < 3; ++r) {
        length[r] = std::hypot(mLeans[r][0], mLeans[r][1]);
        mean[r] = std::atan2(mLeans[r][1], mLeans[r][0]) * 100.0 / (2.0 * std::numbers::pi);
    }
    // A register with little evidence beside the middle's (or the middle
    // with little beside it) tells nothing of a lean: a stray partial, the
    // tail of a passage.
    constexpr double enough = 0.05;
    const auto comparable = [&](int r) {
        return length[r] > enough * length[0] && length[0] > enough * length[r];
    };
    double lean = 0.0;
    if (comparable(1)) lean = std::fmax(lean, -wrapSemitone(mean[1] - mean[0]));
    if (comparable(2)) lean = std::fmax(lean, wrapSemitone(mean[2] - mean[0]));
    const double share = (lean - leanFrom) / (leanFull - leanFrom);
    return share < 0.0 ? 0.0 : (share > 1.0 ? 1.0 : share);
}

double TuningEstimator::referenceHz(double tuningHz) const noexcept {
    if (!(mTotal > 1e-9)) return 0.0;
    const double tuningCents = tuningHz > 0.0 ? 1200.0 * std::log2(tuningHz / 440.0) : 0.0;
    const double k = std::round((tuningCents - mOffset) / 100.0);
    double hz = 440.0 * std::exp2((mOffset + 100.0 * k) / 1200.0);
    // Beyond the range, the semitone-equivalent value within it names the
    // same sound.
    const double semitone = std::exp2(100.0 / 1200.0);
    if (hz < lowestHz && hz * semitone <= highestHz) hz *= semitone;
    if (hz > highestHz && hz / semitone >= lowestHz) hz /= semitone;
    return hz < lowestHz ? lowestHz : (hz > highestHz ? highestHz : hz);
}

} // namespace Analysis
