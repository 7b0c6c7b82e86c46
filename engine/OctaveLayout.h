#pragma once
// The octave layout: how a host sample rate and block length become the shape
// of the decimation, the hop of each octave, and the centre frequency of each
// bin. Everything here is a pure function of its arguments, defined for every
// argument value (hostile set-ups included), and cheap; none of it allocates.
//
// The decimation runs in three parts:
//  - initial 2:1 stages bring the host rate down to the base rate
//    (44100 or 48000 Hz), one stage per factor of two;
//  - the first blockStageCount stages of the 8-stage cascade run on whole
//    blocks, as long as the block length keeps halving evenly;
//  - the remaining cascade stages run sample by sample on the odd remainder.

#include <cstdint>

namespace Cqt {

// Longest block the input stage is laid out for. Longer host blocks are
// accepted but gathered in pieces of this length; the bound keeps the rings
// (2 x L and L + 512 slots) at a few megabytes whatever the host asks for.
inline constexpr int32_t maximumBlockLength = 65536;

struct DecimationLayout {
    // Rate of octave 0: 44100 or 48000 Hz.
    double baseRate = 44100.0;
    // Initial 2:1 stages between the host rate and baseRate.
    int32_t initialStageCount = 0;
    // Samples per block of L that reach baseRate: floor(L / 2^initialStageCount).
    int32_t baseBlockLength = 0;
    // Leading cascade stages that run on whole blocks (0 to 8).
    int32_t blockStageCount = 0;
    // Samples per block fed one by one into the remaining stages (0 when all
    // eight run on blocks).
    int32_t perSampleCount = 0;
    // Cascade stages run sample by sample: 8 - blockStageCount, or 0.
    int32_t perSampleStageCount = 0;

    bool operator==(const DecimationLayout&) const = default;
};

// Set-up. The rate family is chosen from the sample rate truncated to an
// integer: a multiple of 44100 gives base 44100, else a multiple of 48000
// gives 48000, else base 44100 with the rounded-down quotient. Rates that are
// not finite or below 1 Hz count as 0 (no initial stage); rates beyond the
// 32-bit range count as the largest 32-bit value. blockLength below 0 counts
// as 0, which lays out an empty block (nothing reaches any octave).
DecimationLayout computeDecimationLayout(double sampleRate, int32_t blockLength) noexcept;

// Block length of initial stage i, or of cascade stage s relative to the
// base block: trunc(length / 2^stage), 0 for a negative length.
int32_t stageBlockLength(int32_t length, int32_t stage) noexcept;

// The block length the input stage actually lays out for: blockLength
// clamped to 0 .. maximumBlockLength.
int32_t clampBlockLength(int32_t blockLength) noexcept;

// Ring requests for a (clamped) block length L: the input ring holds two
// blocks, so a block can gather while the remainder of the previous call
// waits; an octave ring holds one 512-sample frame plus one further block, so
// a frame being copied is not overwritten before one more block has arrived.
uint64_t inputBufferRequest(int32_t blockLength) noexcept;
uint64_t octaveBufferRequest(int32_t blockLength) noexcept;

// Hop of octave o in samples at the octave's own rate: trunc(512 / 2^o),
// clamped to 1 .. 512 (so every int32 argument gives a defined hop).
int32_t hopSize(int32_t octave) noexcept;

// Sample rate of octave o: baseRate / 2^o.
double octaveRate(double baseRate, int32_t octave) noexcept;

// Time one hop of octave o spans, in ms: hopSize(o) / octaveRate(o) x 1000.
// 512 / baseRate x 1000 for octaves 0 to 8.
double hopPeriodMs(double baseRate, int32_t octave) noexcept;

// Centre frequency of bin b of octave o: tuning x 2^((51 - 12 o + b) / 12),
// evaluated as (tuning x 2^4.25) / 2^(o+1) x 2^((12 + b) / 12) so that every
// caller gets the same bits.
double binFrequency(double tuning, int32_t octave, int32_t bin) noexcept;

} // namespace Cqt
