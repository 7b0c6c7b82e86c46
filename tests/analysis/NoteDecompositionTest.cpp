// The note decomposition's warm start: a few steps from the last frame's
// activations reach what a cold start finds, and a note the last frame left
// out still comes in when it starts without an onset; and a frame shortly
// after an onset, whose long low frames still hold the chord before it.
#include "analysis/NoteDecomposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Analysis::NoteDecomposition;
using Analysis::noteCount;

// Harmonic notes (C1 = 0): partials 1..6 falling off as 1/k, each on the
// nearest note.
void AddNote(double (&frame)[noteCount], int note, double level) {
    constexpr int offsets[] = {0, 12, 19, 24, 28, 31};
    for (int k = 0; k < 6; ++k)
        if (note + offsets[k] < noteCount) frame[note + offsets[k]] += level / (k + 1);
}

TEST(NoteDecomposition, WarmStartsFollowTheColdAnswerAndLetANewNoteIn) {
    double triad[noteCount] = {};
    for (int note : {24, 28, 31}) AddNote(triad, note, 1.0);  // C3 E3 G3
    double added[noteCount] = {};
    for (int n = 0; n < noteCount; ++n) added[n] = triad[n];
    AddNote(added, 38, 0.8);  // D4, which no partial of the triad explains

    NoteDecomposition cold, warm;
    cold.analyse(triad);
    for (int job = 0; job < 5; ++job) warm.analyse(triad, nullptr, true);
    for (int note : {24, 28, 31})
        EXPECT_NEAR(warm.activation[note], cold.activation[note], 0.05 * cold.largest) << note;
    EXPECT_EQ(warm.activation[38], 0.0);

    cold.analyse(added);
    ASSERT_GT(cold.activation[38], 0.5 * cold.largest);
    for (int job = 0; job < 5; ++job) warm.analyse(added, nullptr, true);
    for (int note : {24, 28, 31, 38})
        EXPECT_NEAR(warm.activation[note], cold.activation[note], 0.1 * cold.largest) << note;

    // Silence ends the warm run: the next frame starts cold.
    const double silence[noteCount] = {};
    warm.analyse(silence, nullptr, true);
    EXPECT_EQ(warm.largest, 0.0);
    warm.analyse(added, nullptr, true);
    for (int n = 0; n < NoteDecomposition::candidateCount; ++n)
        EXPECT_EQ(warm.activation[n], cold.activation[n]) << n;
}

// The three strongest pitch classes of the notes found, as the chord sees
// them (square-rooted activations summed by pitch class).
unsigned StrongestThree(const NoteDecomposition& notes) {
    double chroma[12] = {};
    for (int n = 0; n < NoteDecomposition::candidateCount; ++n) chroma[n % 12] += std::sqrt(notes.activation[n]);
    unsigned set = 0;
    for (int i = 0; i < 3; ++i) {
        int best = 0;
        for (int k = 1; k < 12; ++k)
            if (!(set >> k & 1u) && ((set >> best & 1u) || chroma[k] > chroma[best])) best = k;
        set |= 1u << best;
    }
    return set;
}

// 120 ms after an onset each octave's frame holds the new chord at the share
// of its Hann window since then and the old chord in the rest (octave 0 the
// highest, whose frame is shortest), so the low octaves hold almost only the
// old chord: with the frame from before the onset as a component of its own,
// the new chord's pitch classes are the strongest, and the old sound's
// level in each long octave is about the share it still fills; without it
// (each octave merely weighted by its fill), old notes are read as new.
TEST(NoteDecomposition, OnsetExplainsTheLongFramesByTheSoundBefore) {
    double before[noteCount] = {}, after[noteCount] = {};
    for (int note : {24, 28, 31}) AddNote(before, note, 1.0);  // C3 E3 G3
    for (int note : {26, 30, 33}) AddNote(after, note, 1.0);   // D3 F#3 A3
    double fill[noteCount], frame[noteCount];
    for (int n = 0; n < noteCount; ++n) {
        const double x = 0.12 / (512.0 / 44100.0 * std::exp2(Analysis::octaveOf(n)));
        const double f = x < 1.0 ? x - std::sin(6.283185307179586 * x) / 6.283185307179586 : 1.0;
        fill[n] = std::max(f, 0.1);  // the estimator's least share for an attack
        frame[n] = f * after[n] + (1.0 - f) * before[n];
    }
    ASSERT_GT(frame[24], 0.95 * before[24]);  // C3's frame holds almost only the old chord
    constexpr unsigned newChord = 1u << 2 | 1u << 6 | 1u << 9;
    constexpr unsigned oldChord = 1u << 0 | 1u << 4 | 1u << 7;

    const NoteDecomposition::Onset onset{fill, before};
    NoteDecomposition notes;
    notes.analyse(frame, nullptr, false, &onset);
    EXPECT_EQ(StrongestThree(notes), newChord);
    EXPECT_NEAR(notes.oldLevel[Analysis::octaveOf(24)], 0.9, 0.1);
    EXPECT_NEAR(notes.oldLevel[Analysis::octaveOf(36)], 1.0 - fill[36], 0.1);

    // Without: the low octaves' old notes come out among the strongest.
    notes.analyse(frame, fill);
    EXPECT_NE(StrongestThree(notes) & oldChord, 0u);
    for (double level : notes.oldLevel) EXPECT_EQ(level, 0.0);
}

// Without weights the starting sums take a shorter path; it must give the
// same activations to the bit as weights of 1, cold and warm, with notes
// whose upper partials run past the last bin.
TEST(NoteDecomposition, NoWeightsMatchWeightsOfOneToTheBit) {
    double frame[noteCount] = {};
    for (int note : {9, 24, 28, 31, 70, 79, 88, 95}) AddNote(frame, note, 1.0 + 0.01 * note);
    double ones[noteCount];
    for (double& w : ones) w = 1.0;
    NoteDecomposition plain, weighted;
    for (bool warm : {false, true}) {
        plain.analyse(frame, nullptr, warm);
        weighted.analyse(frame, ones, warm);
        ASSERT_GT(plain.largest, 0.0);
        for (int c = 0; c < NoteDecomposition::candidateCount; ++c)
            EXPECT_EQ(plain.activation[c], weighted.activation[c]) << c << (warm ? " warm" : " cold");
        frame[31] *= 0.5;  // the next frame differs a little
    }
}

} // namespace
