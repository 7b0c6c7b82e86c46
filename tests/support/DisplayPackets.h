#pragma once
// Packets as the processor would send them to the displays: an octave's row
// of the spectrum, and whole rounds for a chord.

#include "protocol/MeterPacket.h"

#include <array>
#include <functional>
#include <vector>

namespace iplug::igraphics {
class IGraphics;
}

namespace testsupport {

// An octave packet: octave o, range lo..hi dB, tuning, and twelve magnitudes.
OctavePacket MakeOctavePacket(double o, double lo, double hi, double tuning, const std::array<double, 12>& magnitudes);

// A chord's round is nine octave packets, the pitch-class profile and the
// octave means, in that order. The chord's pitch classes `lit` stand at
// `level` (1 is 0 dB) in octaves 3 and 4, every other bar at 1e-4 (-80 dB,
// below any range); the profile is `level` for the chord's classes and -1/3
// for the rest.

// Where a round's packets go: (control tag, size in bytes, packet).
using PacketSink = std::function<void(int tag, int size, const void* packet)>;

// One round in the display range lo..hi dB at the given tuning.
void SendChordRound(const PacketSink& sink, const std::vector<int>& lit, double lo, double hi, double tuning,
                    double level = 1.0);

// `rounds` rounds straight into an editor's context, as its idle callback
// hands them on.
void FeedChord(iplug::igraphics::IGraphics& g, const std::vector<int>& lit, double lo, double hi, double tuning,
               int rounds = 1, double level = 1.0);

} // namespace testsupport
