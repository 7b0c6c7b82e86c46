// The note decomposition's warm start: a few steps from the last frame's
// activations reach what a cold start finds, and a note the last frame left
// out still comes in when it starts without an onset.
#include "analysis/NoteDecomposition.h"

#include <gtest/gtest.h>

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

} // namespace
