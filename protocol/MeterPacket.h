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

// Musical estimates for the editor's readouts, sent by the estimates job.
// Value 0 = estimated reference A in Hz (0: none), 1 = its confidence 0..1,
// 2 = chord root pitch class (0 = C; -1: no chord), 3 = chord quality (0 maj,
// 1 min, 2 dim, 3 aug, 4 sus2, 5 sus4, 6 dominant 7th, 7 maj7, 8 min7,
// 9 half-diminished 7th, 10 diminished 7th; -1: no chord), 4 = chord bass pitch
// class, 5 = key tonic pitch class (-1: none), 6 = key mode (0 major,
// 1 minor), 7 = key strength 0..1, 8..115 = each bin's deviation in cents
// from its equal-tempered note at the tuning in force (octave 0 first, as in
// binMagnitudes; NaN where the bin is not measured reliably), 116..223 =
// each note's linear level as heard at the input's estimated tuning (the
// magnitude of a bin centred there; same order), 224 = that tuning's offset
// in cents from the tuning in force, -50..50 (the notes' bins are centred
// this far from the analyser's).
using EstimatePacket = MeterPacket<225>;
inline constexpr int32_t estimatesTag = 3;
inline constexpr int estimateCentsOffset = 8;
inline constexpr int estimateLevelsOffset = 116;
inline constexpr int estimateInputOffsetIndex = 224;
