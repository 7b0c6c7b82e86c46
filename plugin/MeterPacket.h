#pragma once
// The record the processor sends to an editor control: which control, then N
// analysis values. The editor reads it from the bytes of a control message
// and only when the message holds a whole packet of its kind.
//
// Control tags: 0 the constant-Q magnitudes display, 1 the note distribution
// display, 2 the octave magnitudes display; -1 until the first reset.

#include <cstdint>
#include <type_traits>

template <int N>
struct MeterPacket {
    static_assert(N > 0);
    static constexpr int valueCount = N;

    int32_t controlTag = -1;
    int32_t channelCount = 1;
    int32_t channelOffset = 0;
    double values[N] = {};
};

// One octave: value 0 = octave index, 1 = MagMin, 2 = MagMax, 3 = Tuning,
// 4..15 = linear magnitudes of bins 0..11.
using OctavePacket = MeterPacket<16>;
// Pitch-class profile, C first.
using PitchClassPacket = MeterPacket<12>;
// Mean magnitude of each octave, octave 0 (highest) first.
using OctaveMeanPacket = MeterPacket<9>;

inline constexpr int32_t cqtDisplayTag = 0;
inline constexpr int32_t noteDistributionTag = 1;
inline constexpr int32_t octaveMagnitudesTag = 2;

static_assert(std::is_trivially_copyable_v<OctavePacket>);
