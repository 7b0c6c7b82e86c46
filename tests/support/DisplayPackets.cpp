/*
 * Fabricates meter packets with known contents and hands them to a sink. FeedChord wraps an
 * editor's ReceiveControlMsg as that sink, SendChordRound works out a round's numbers, and
 * MakeOctavePacket lays out each octave's row. The packets are locals, so a sink must copy
 * whatever it wants to keep after the call.
 */
#include "tests/support/DisplayPackets.h"

#include "platform/graphics/IGraphics.h"

#include <algorithm>

namespace testsupport {

// Four leading values come before the bins, so bin j lands in values[4 + j] and the last one in
// values[15].
OctavePacket MakeOctavePacket(double o, double lo, double hi, double tuning, const std::array<double, 12>& magnitudes)
{
    OctavePacket p;
    p.controlTag = cqtDisplayTag;
    p.values[0] = o;
    p.values[1] = lo;
    p.values[2] = hi;
    p.values[3] = tuning;
    for (int j = 0; j < 12; ++j)
        p.values[4 + j] = magnitudes[std::size_t(j)];
    return p;
}

void SendChordRound(const PacketSink& sink, const std::vector<int>& lit, double lo, double hi, double tuning,
                    double level)
{
    // Order and duplicates in lit make no difference, and a number outside 0..11 matches no bar.
    const auto isLit = [&lit](int k) { return std::find(lit.begin(), lit.end(), k) != lit.end(); };
    OctaveMeanPacket means;
    means.controlTag = octaveMagnitudesTag;
    for (int o = 0; o < 9; ++o) {
        std::array<double, 12> magnitudes{};
        double sum = 0;
        for (int j = 0; j < 12; ++j) {
            magnitudes[std::size_t(j)] = (o == 3 || o == 4) && isLit(j) ? level : 1e-4;
            sum += magnitudes[std::size_t(j)];
        }
        // Averages linear magnitudes, not decibels: three lit classes at level 1 give (3 + 9 *
        // 1e-4) / 12 = 0.250075.
        means.values[o] = sum / 12;
        const OctavePacket p = MakeOctavePacket(o, lo, hi, tuning, magnitudes);
        sink(cqtDisplayTag, int(sizeof p), &p);
    }
    PitchClassPacket classes;
    classes.controlTag = noteDistributionTag;
    for (int k = 0; k < 12; ++k)
        classes.values[k] = isLit(k) ? level : -1.0 / 3.0;
    sink(noteDistributionTag, int(sizeof classes), &classes);
    sink(octaveMagnitudesTag, int(sizeof means), &means);
}

void FeedChord(iplug::igraphics::IGraphics& g, const std::vector<int>& lit, double lo, double hi, double tuning,
               int rounds, double level)
{
    const PacketSink toEditor = [&g](int tag, int size, const void* packet) {
        g.ReceiveControlMsg(tag, 0, size, packet);
    };
    for (int round = 0; round < rounds; ++round)
        SendChordRound(toEditor, lit, lo, hi, tuning, level);
}

} // namespace testsupport
