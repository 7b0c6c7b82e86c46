#pragma once
// Which notes sound in one frame of 108 note magnitudes: a non-negative
// decomposition of the frame into harmonic notes, each note a fixed pattern
// of partials (the fundamental, its octaves, the twelfth, the fifth
// harmonic's major third, ...), so that a note's upper partials count for
// the note and not as notes of their own, and a chord's seventh, which no
// partial of the other notes explains, keeps its weight.
//
// A few multiplicative updates of the Kullback-Leibler divergence between
// the frame and the notes' patterns; each bin may carry a weight, so that
// the octaves whose frames still hold the previous sound can be left out
// while the others already show the new one.
// Shortly after an onset the long frames of the low octaves hold the new
// notes only in part and still hold what sounded before. The notes' patterns
// are then scaled in each bin by the share of its frame that holds the new
// sound (so that a fuller octave above does not look too strong for a note's
// partials and read as notes of its own), and the frame from just before the
// onset is one more component in each octave, at a level of its own that
// never exceeds the share of the frame the old sound still fills (it only
// dies away), so that the old chord's share of a long frame is explained by
// what sounded and not by new notes. The activations are then the new notes'
// levels as a full frame will show them.
// A frame 20 ms after the last differs little from it, so the updates may
// start from the last frame's activations and take only a few steps; a
// cold start (after an onset, a reset or silence) takes the full count.
// Allocation-free; the object is a scratch area for one thread.

#include "analysis/NoteLayout.h"

namespace Analysis {

class NoteDecomposition {
public:
    // Notes that may sound: C1..B8 (a note of the highest octave shows no
    // partial of its own).
    static constexpr int candidateCount = noteCount - binsPerOctave;

    // A frame shortly after an onset (see above); both in note order.
    struct Onset {
        const double* fill;    // share of each bin's frame that holds the new sound, 0..1
        const double* before;  // the last frame before the onset, linear magnitudes
    };

    // magnitudes: linear, note order; weights: how much each bin counts
    // (0..1), nullptr for all alike.
    // warm: start from the previous call's activations where there are
    // some (the sound goes on); otherwise a cold start.
    // onset: nullptr outside an onset; with one the start is cold.
    void analyse(const double (&magnitudes)[noteCount], const double* weights = nullptr,
                 bool warm = false, const Onset* onset = nullptr) noexcept;

    // Each candidate note's activation: the magnitude of its fundamental as
    // the decomposition explains it.
    double activation[candidateCount] = {};
    // The largest activation.
    double largest = 0.0;
    // With an onset: each octave's level of the sound from before it, as a
    // share of its level then (0 without an onset).
    double oldLevel[octaveCount] = {};

private:
    bool mHasPrevious = false;  // activation holds a sounding frame's result
};

} // namespace Analysis
