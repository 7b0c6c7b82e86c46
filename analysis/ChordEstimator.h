#pragma once
// The sounding chord, from the notes that a harmonic decomposition of the
// frame finds (NoteDecomposition): their pitch-class profile and the lowest
// strong one.
//
// classify() scores the 132 chords (12 roots x 11 qualities) by the cosine
// between the profile and the chord's pitch-class set, so that a triad beats
// the seventh chords that contain it unless the seventh sounds, and a
// seventh chord beats its triads when it does. The bass breaks ties between
// chords of the same notes (C sus4 and F sus2, the rotations of an
// augmented or diminished 7th chord): the one rooted on the bass wins. A bass
// that is a chord tone other than the root makes an inversion (C/E). Below a
// score of 0.8 (a single note, a fifth, a cluster, noise) there is no
// chord.
//
// update() follows the frames with a little hysteresis: a different result
// must come twice in a row (two jobs, 40 ms) before it replaces the shown
// chord, so a frame in the middle of a change does not flash a third chord,
// unless it scores clearScore or more (nothing in between sounds so clean).
// An onset (a sudden rise in the octaves whose frames are short) opens a
// short onset path instead: for 0.2 s the decomposition shows the new notes
// in each octave only as far as its frame holds them, and explains the rest
// of the long frames by the frame from before the onset (NoteDecomposition::
// Onset), a chord scoring 0.75 is named at once, and the bass waits for its
// octave's frame (the chord shows in root position until then); the shown
// chord stays through the onset while it fits the new notes together with
// what the quick octaves show still sounds from before it best (a melody
// note over a held chord). Outside an onset the
// profile is smoothed over about 0.1 s, and the shown chord stays while it
// still scores 0.7 and within 0.03 of the best (a plucked chord's upper
// notes die away first), or, once shown for 0.4 s, while the sound dies
// away (its level below 0.85 of its height since the onset) and the best
// holds no note that the shown chord lacks, provided a frame outside the
// onset path found it once its lowest note's frame was a third full (a low
// note's twelfth reads as a seventh until then); never against a best of
// the same notes (the bass tells C sus4 from F sus2).
// Allocation-free; one thread.

#include "analysis/MusicalNames.h"
#include "analysis/NoteDecomposition.h"
#include "analysis/NoteSpectrum.h"

namespace Analysis {

class ChordEstimator {
public:
    static constexpr double minimumScore = 0.8;
    static constexpr double clearScore = 0.9;
    // Loudest magnitude below which nothing counts as sounding (a sine of
    // amplitude 1 gives 4.23; this is about -92 dB).
    static constexpr double silenceLevel = 1e-4;

    // The best chord for one profile and bass pitch class (-1: none);
    // score, when given, receives its score.
    static Chord classify(const double (&chroma)[pitchClassCount], int bassPitchClass,
                          double* score = nullptr, double minimum = minimumScore) noexcept;

    // jobSeconds: the time between two updates.
    explicit ChordEstimator(double jobSeconds = 0.02) noexcept : mJobSeconds(jobSeconds) {}
    void reset() noexcept;
    void update(const NoteSpectrum& spectrum) noexcept;
    const Chord& current() const noexcept { return mCurrent; }

private:
    // How much the quick octaves rose since the last frame; keeps this one
    // and its level.
    double novelty(const double (&magnitudes)[noteCount]) noexcept;
    // The share of each bin's frame that shows the new sound (1 outside an
    // onset), and which octaves' frames hold mostly the new sound.
    void onsetFill(double (&fill)[noteCount], bool (&fresh)[octaveCount]) const noexcept;

    // How much of the sound from before the onset still sounds, 0..1.
    double carriedShare(const double (&magnitudes)[noteCount], const bool (&fresh)[octaveCount]) const noexcept;

    double mJobSeconds;
    double mPrevious[noteCount] = {};  // square roots of the last frame
    double mLast[noteCount] = {};      // the last frame
    double mBefore[noteCount] = {};    // the last frame before the onset
    double mBeforeProfile[pitchClassCount] = {};  // and its profile
    double mSinceOnset = 1e9;
    double mProfile[pitchClassCount] = {};  // smoothed, largest value 1
    double mLevel = 0.0;       // sum of the square-rooted magnitudes
    double mOnsetLevel = 0.0;  // its largest since the last onset
    double mShownFor = 0.0;   // s since the shown chord changed
    // The shown chord found again by a frame whose low note's frame was
    // full enough to tell its notes from that note's partials.
    bool mConfirmed = false;
    NoteDecomposition mNotes;
    bool mWarm = false;  // the last job analysed a sounding frame
    Chord mCurrent;
    Chord mCandidate;
};

} // namespace Analysis
