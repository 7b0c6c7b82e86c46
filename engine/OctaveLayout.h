#pragma once
// The octave layout: how a host sample rate and block length become the shape
// of the decimation, the hop of each octave, and the centre frequency of each
// bin. Everything here is a pure function of its arguments, defined for every
// argument value (hostile set-ups included), and cheap; none of it allocates.
//
// Ring 0 of the decimation runs at the host rate after the initial stages,
// whatever that rate is, and ring u at that rate / 2^u; the kernels are
// designed for those true rates. A ring carrying C9..B9 (at A = 440 Hz) at
// 35 to 70 kHz holds every kernel below its Nyquist frequency at every
// tuning from 415 to 465 Hz (B9 at 465 Hz needs 34.99 kHz), and the
// resolution (FFT positions per semitone) gets coarser the faster it runs,
// so the layout keeps the notes' rate within that octave:
//  - from 70 kHz up, initial stages halve the rate until it is below 70 kHz
//    (88.2, 96 and 100 kHz: one stage; 176.4 and 192 kHz: two; 50 and
//    64 kHz: none);
//  - below 35 kHz the notes move down the rings: with octaveShift s, the
//    smallest for which host rate x 2^s reaches 35 kHz, ring u carries the
//    notes of octave u + s, and the s highest octaves, which would need a
//    rate above the host's, are not analysed (22.05, 24 and 32 kHz: C9 to
//    B9; 11.025, 12 and 16 kHz: C8 to B9; 8 kHz: C7 to B9).
// The 44100 and 48000 Hz families keep the layout they always had.
//
// The decimation runs in three parts:
//  - initial 2:1 stages bring the host rate down to the base rate, one
//    stage per factor of two. They take the input in pairs, so the input
//    stage gathers blocks whose length halves evenly through all of them
//    (see gatherLength);
//  - the first blockStageCount stages of the 8-stage cascade run on whole
//    blocks, as long as the block length keeps halving evenly;
//  - the remaining cascade stages run sample by sample on the odd remainder.

#include <cstdint>

namespace Cqt {

// Longest block the input stage is laid out for. Longer host blocks are
// accepted but gathered in pieces of this length; the bound keeps the rings
// (input L + max(L, G) <= 2 x 65536 slots, G <= max(L, 32768); octave
// L + 512) at a few megabytes whatever the host asks for.
inline constexpr int32_t maximumBlockLength = 65536;

// Ring 0 runs at this rate or faster, and below twice this rate: the
// lowest rate at which every note's kernel of the octave it carries stays
// below Nyquist at A = 465 Hz (B9, 16.70 kHz, needs 34.99 kHz), rounded up.
inline constexpr double lowestBaseRate = 35000.0;

struct DecimationLayout {
    // True rate of ring 0 (the host rate after the initial stages), Hz:
    // lowestBaseRate up to twice that, or 0 for a rate that is no rate.
    double baseRate = 44100.0;
    // Initial 2:1 stages between the host rate and baseRate.
    int32_t initialStageCount = 0;
    // Samples per gathered block that reach baseRate:
    // gatherLength(L, initialStageCount) / 2^initialStageCount, which is
    // floor(L / 2^initialStageCount) for L >= 2^initialStageCount, 1 for a
    // shorter L above 0.
    int32_t baseBlockLength = 0;
    // Leading cascade stages that run on whole blocks (0 to 8).
    int32_t blockStageCount = 0;
    // Samples per block fed one by one into the remaining stages (0 when all
    // eight run on blocks).
    int32_t perSampleCount = 0;
    // Cascade stages run sample by sample: 8 - blockStageCount, or 0.
    int32_t perSampleStageCount = 0;
    // Octave o (numbering of the notes, octave 0 = C9..B9 at A = 440 Hz)
    // is analysed from ring o - octaveShift; octaves below the shift are
    // not analysed. 0 at and above lowestBaseRate; octaveCount (nothing
    // analysed) for a rate that is no rate.
    int32_t octaveShift = 0;

    bool operator==(const DecimationLayout&) const = default;
};

// Set-up. Initial stages halve the rate while it is at least twice
// lowestBaseRate; below lowestBaseRate the octaves shift instead, so
// baseRate ends in lowestBaseRate .. 2 x lowestBaseRate. Rates that are not
// finite or below 1 Hz count as 0 (base rate 0, nothing analysed); rates
// beyond the 32-bit range count as the largest 32-bit value. blockLength
// below 0 counts as 0, which lays out an empty block (nothing reaches any
// octave). The block values describe the gathered block of gatherLength()
// samples.
DecimationLayout computeDecimationLayout(double sampleRate, int32_t blockLength) noexcept;

// Raw samples the input stage gathers into one block for host block size L
// and `initialStageCount` initial stages, m = 2^initialStageCount: L rounded
// down to a multiple of m when L >= m, and m when 0 < L < m, so every
// gathered block halves evenly through every initial stage and no sample is
// left over at any of them. Equal to L whenever m divides L; 0 for L <= 0
// (a quiet stage). Never above max(L, m).
int32_t gatherLength(int32_t blockLength, int32_t initialStageCount) noexcept;

// Block length of initial stage i, or of cascade stage s relative to the
// base block: trunc(length / 2^stage), 0 for a negative length.
int32_t stageBlockLength(int32_t length, int32_t stage) noexcept;

// The block length the input stage actually lays out for: blockLength
// clamped to 0 .. maximumBlockLength.
int32_t clampBlockLength(int32_t blockLength) noexcept;

// Ring requests for a (clamped) block length L, G = gatherLength(L, stages).
// Input ring: before a call fewer than G samples are pending and the call
// writes at most L more, so the oldest sample a gather reads lies at most
// G + L - 2 back from the newest; L + max(L, G) slots (2L whenever L >= m,
// since then G <= L) keep every gather inside samples not yet overwritten.
// Octave ring: one 512-sample frame plus one call's worth, so a frame being
// copied is not overwritten while one more call appends. A call appends at
// most L samples to any octave: for L >= m at most two gathered blocks of
// G / m base-rate samples, 2G / m <= G <= L (m >= 2) or one block of G = L
// (m = 1); for L < m one sample. Deeper octaves get no more than octave 0.
// So L + 512 suffices whatever the gather length.
uint64_t inputBufferRequest(int32_t blockLength, int32_t initialStageCount = 0) noexcept;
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
