#include "engine/OctaveLayout.h"

#include "engine/Constants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Cqt {

namespace {

// The sample rate as the integer the rate family is chosen from. A plain
// conversion is undefined for NaN and out-of-range values, so those are
// mapped first.
int32_t integerRate(double sampleRate) noexcept {
    if (!(sampleRate >= 1.0)) return 0;  // NaN, negative, below 1 Hz
    constexpr double largest = static_cast<double>(std::numeric_limits<int32_t>::max());
    if (sampleRate >= largest) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(sampleRate);
}

// floor(log2(q)) for q >= 1, in integers so powers of two are exact.
int32_t floorLog2(int32_t q) noexcept {
    int32_t stages = 0;
    while ((q >> (stages + 1)) != 0) ++stages;
    return stages;
}

} // namespace

int32_t stageBlockLength(int32_t length, int32_t stage) noexcept {
    if (length <= 0 || stage >= 31) return 0;
    if (stage <= 0) return length;
    return length >> stage;
}

DecimationLayout computeDecimationLayout(double sampleRate, int32_t blockLength) noexcept {
    DecimationLayout layout;
    const int32_t r = integerRate(sampleRate);
    int32_t q = 0;
    if (r % 44100 == 0) {
        layout.baseRate = 44100.0;
        q = r / 44100;
    } else if (r % 48000 == 0) {
        layout.baseRate = 48000.0;
        q = r / 48000;
    } else {
        layout.baseRate = 44100.0;
        q = r / 44100;
    }
    layout.initialStageCount = q >= 1 ? floorLog2(q) : 0;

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
