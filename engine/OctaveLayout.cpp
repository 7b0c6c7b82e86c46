#include "engine/OctaveLayout.h"

#include "engine/Constants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Cqt {

namespace {

// The sample rate the layout works from: NaN, negative and sub-1 Hz rates
// as 0, anything beyond the 32-bit range as its largest value, so the stage
// count stays small (at most 15) whatever the host says.
double usableRate(double sampleRate) noexcept {
    if (!(sampleRate >= 1.0)) return 0.0;
    constexpr double largest = static_cast<double>(std::numeric_limits<int32_t>::max());
    return std::min(sampleRate, largest);
}

} // namespace

int32_t stageBlockLength(int32_t length, int32_t stage) noexcept {
    if (length <= 0 || stage >= 31) return 0;
    if (stage <= 0) return length;
    return length >> stage;
}

DecimationLayout computeDecimationLayout(double sampleRate, int32_t blockLength) noexcept {
    DecimationLayout layout;
    // Halving and doubling are exact, so 44100 and 48000 Hz times a power of
    // two give exactly 44100 or 48000 Hz.
    double rate = usableRate(sampleRate);
    while (rate >= 2.0 * lowestBaseRate) {
        rate /= 2.0;
        ++layout.initialStageCount;
    }
    if (rate > 0.0) {
        for (double carried = rate; carried < lowestBaseRate && layout.octaveShift < octaveCount; carried *= 2.0)
            ++layout.octaveShift;
    } else {
        layout.octaveShift = octaveCount;
    }
    layout.baseRate = rate;

    // The gathered block halves evenly through every initial stage, so the
    // base block is the gather length shifted down once per stage.
    layout.baseBlockLength = stageBlockLength(gatherLength(blockLength, layout.initialStageCount),
                                              layout.initialStageCount);

    int32_t h = layout.baseBlockLength;
    while (h > 1 && h % 2 == 0 && layout.blockStageCount < cascadeLength) {
        h /= 2;
        ++layout.blockStageCount;
    }
    if (layout.blockStageCount == cascadeLength) {
        layout.perSampleCount = 0;
        layout.perSampleStageCount = 0;
    } else {
        layout.perSampleCount = h;
        layout.perSampleStageCount = cascadeLength - layout.blockStageCount;
    }
    return layout;
}

int32_t gatherLength(int32_t blockLength, int32_t initialStageCount) noexcept {
    if (blockLength <= 0) return 0;
    // At most 15 stages arise from a 32-bit rate; the clamp keeps the shift
    // defined for any argument.
    const int32_t m = int32_t{1} << std::clamp(initialStageCount, int32_t{0}, int32_t{30});
    return blockLength >= m ? blockLength - blockLength % m : m;
}

int32_t clampBlockLength(int32_t blockLength) noexcept {
    return std::clamp(blockLength, int32_t{0}, maximumBlockLength);
}

uint64_t inputBufferRequest(int32_t blockLength, int32_t initialStageCount) noexcept {
    const int32_t L = clampBlockLength(blockLength);
    const int32_t G = gatherLength(L, initialStageCount);
    return std::max<uint64_t>(1, static_cast<uint64_t>(L) + static_cast<uint64_t>(std::max(L, G)));
}

uint64_t octaveBufferRequest(int32_t blockLength) noexcept {
    return static_cast<uint64_t>(clampBlockLength(blockLength)) + static_cast<uint64_t>(frameLength);
}

int32_t hopSize(int32_t octave) noexcept {
    const double hop = std::trunc(static_cast<double>(frameLength) / std::pow(2.0, octave));
    return static_cast<int32_t>(std::clamp(hop, 1.0, static_cast<double>(frameLength)));
}

double octaveRate(double baseRate, int32_t octave) noexcept {
    return baseRate / std::pow(2.0, octave);
}

double hopPeriodMs(double baseRate, int32_t octave) noexcept {
    return hopSize(octave) / octaveRate(baseRate, octave) * 1000.0;
}

double binFrequency(double tuning, int32_t octave, int32_t bin) noexcept {
    return (tuning * std::pow(2.0, 4.25)) / std::pow(2.0, octave + 1.0)
           * std::pow(2.0, (12.0 + bin) / 12.0);
}

} // namespace Cqt
