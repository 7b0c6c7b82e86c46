/*
 * Carries a snapshot of the host's transport in one flat record. The state word combines transport
 * status with validity bits, and a reader tests the matching bit before using an optional field.
 * Sample positions are integers, while musical positions are fractional quarter notes:
 * projectTimeMusic 5.0 with barPositionMusic 4.0 lies one quarter note into the bar.
 */
#pragma once
// Transport and time information a host may hand with each block.

#include "platform/vst3/abi/VstTypes.h"

namespace Steinberg::Vst {

SPECTRINE_VST3_PACKED_BEGIN

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask; // low 12 bits used

    // 0xF000 is 61440, beyond int16's maximum of 32767; without the cast the enumerator would be a
    // narrowing error.
    enum Masks : int16 { kChordMask = 0x0FFF, kReservedMask = static_cast<int16>(0xF000) };
};

struct FrameRate {
    // framesPerSecond is whole, so fractional rates need the pull-down flag: 24 with kPullDownRate
    // means 24 * 1000 / 1001, about 23.976.
    enum FrameRateFlags : uint32 { kPullDownRate = 1 << 0, kDropRate = 1 << 1 };

    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // Bit positions are fixed by the interface and have gaps, so they can't be renumbered. One bit
    // may cover several fields: kCycleValid stands for both cycle ends, kTimeSigValid for
    // numerator and denominator.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };

    uint32 state;
    // No validity bit is declared for this field or projectTimeSamples. As a double it starts at
    // offset 8, leaving four padding bytes after state.
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime; // nanoseconds
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo; // beats per minute
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    // At 25 frames per second, one second is 25 * 80 = 2000 units.
    int32 smpteOffsetSubframes; // 1/80 of a frame
    FrameRate frameRate;
    // Ends at byte 108; the 8-byte alignment pads the struct to 112.
    int32 samplesToNextClock;
};

SPECTRINE_VST3_PACKED_END

#if SPECTRINE_VST3_64BIT
static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2);
static_assert(offsetof(Chord, keyNote) == 0);
static_assert(offsetof(Chord, rootNote) == 1);
static_assert(offsetof(Chord, chordMask) == 2);

static_assert(sizeof(FrameRate) == 8 && alignof(FrameRate) == 4);
static_assert(offsetof(FrameRate, framesPerSecond) == 0);
static_assert(offsetof(FrameRate, flags) == 4);

static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
static_assert(offsetof(ProcessContext, state) == 0);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
#endif

} // namespace Steinberg::Vst
