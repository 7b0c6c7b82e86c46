#pragma once
// What sounds in one frame of 108 note magnitudes, as the chord, key and
// tuning estimators need it:
//  - salient notes: bins well above the other bins of their octave, within
//    60 dB of the loudest, and not a neighbour's skirt;
//  - the residual: the salient magnitudes with the expected inharmonic
//    upper partials of every lower salient note taken away (the twelfth,
//    the fifth harmonic's major third, ...), lowest note first, so that a minor
//    chord's roots do not add a major third and a triad's notes do not add
//    sevenths;
//  - partial flags: salient notes that sit at an inharmonic distance (give
//    or take a semitone) from a lower salient note (3rd, 5th, 6th, 7th
//    harmonic), whose pitch is off
//    equal temperament by the harmonic series itself and so misleads a
//    tuning estimate.
// Allocation-free; the object is a scratch area for one thread.

#include "analysis/NoteLayout.h"

namespace Analysis {

class NoteSpectrum {
public:
    // Analyses one frame of magnitudes (note order, linear).
    // floorsFrom: another analysis of the same frame whose octave medians
    // serve here (the same sound seen by other bins has the same floor);
    // then only magnitudes, peak, salient and inharmonicPartial are made
    // (residual holds the salient magnitudes, bassNote is left as it was):
    // what a tuning estimate needs, at less cost.
    void analyse(const double (&magnitudes)[noteCount], const NoteSpectrum* floorsFrom = nullptr) noexcept;

    // The frame analysed.
    double magnitudes[noteCount] = {};
    bool salient[noteCount] = {};
    bool inharmonicPartial[noteCount] = {};
    double residual[noteCount] = {};
    // The loudest magnitude of the frame.
    double peak = 0.0;
    // Each octave's median magnitude (octave numbers as NoteLayout's).
    double octaveMedian[octaveCount] = {};
    // The lowest salient note whose residual is at least a fifth of the
    // largest residual, or -1.
    int bassNote = -1;

    // Sum of the residuals of each pitch class over the notes C2..B8,
    // compressed by a square root so that one loud note does not outweigh
    // the others of a chord, and weighted towards the octaves whose frames
    // are short (1/sqrt(2) per octave below C5).
    void chroma(double (&out)[pitchClassCount]) const noexcept;
};

} // namespace Analysis
