#include "analysis/ChordEstimator.h"

#include <cmath>

namespace Analysis {

namespace {

constexpr double profileFloor = 0.05;
constexpr double rootOnBass = 0.02;
constexpr double bassOutside = 0.03;
// Notes below this share of the loudest are left out of the profile.
constexpr double noteShare = 0.05;
constexpr double bassShare = 0.2;

// Onsets: the rise of the square-rooted magnitudes of C5..B9 (frames of
// 0.19 s and shorter) between two jobs, as a share of their sum.
constexpr int quickOctavesFrom = 48;
constexpr double onsetNovelty = 0.2;
constexpr double onsetSpacing = 0.1;  // s: a rise goes on for some jobs
constexpr double onsetWindow = 0.2;   // s: the onset path's span
constexpr double onsetLag = 0.01;     // s: the rise seen a job after it began
constexpr double onsetMinimumScore = 0.75;
// Through an onset whose new notes make no chord (a melody note alone), the
// shown chord stays while it still fits and the quick octaves still hold
// this share of the sound from before it.
constexpr double carriedKeep = 0.5;
// A bass counts once this share of its octave's frame holds the new sound.
constexpr double freshShare = 0.9;
// The least share of a frame that a new note is taken to show in: the
// share of a Hann window after the onset grows with the cube of the time at
// first, but that is for a steady level, and the first moments of a struck
// or plucked note (or of any attack) are its loudest, so even a long frame
// that has only just begun to hold it shows it at some level.
constexpr double attackFill = 0.1;
// Octave 0's frame, 512 samples at 44.1 kHz (48 kHz makes it 8 % shorter);
// each octave down doubles it.
constexpr double frameSeconds = 512.0 / 44100.0;
constexpr double longAgo = 1e9;
// Time constant of the smoothed profile (0.8 of it kept from one 20 ms job
// to the next).
constexpr double profileSeconds = 0.09;
// A shown chord stays while it still scores this much and no more than
// holdMargin below the best, as long as no onset comes: its notes decay at
// different rates (a guitar's upper notes first), and the two notes left of
// a triad fit any of the triads that hold them.
constexpr double holdScore = 0.7;
constexpr double holdMargin = 0.03;
// Dying away: the sum of the square-rooted magnitudes below this share of
// its largest since the onset.
constexpr double decayShare = 0.85;
constexpr double decayHoldAfter = 0.4;  // s
// A chord is kept through the decay only once a frame outside the onset
// path has found it while the frame of its lowest note was at least this
// full: before that the low note is under-read against its own partials in
// the quicker octaves above (its twelfth reads as a seventh), and what those
// frames name is provisional.
constexpr double confirmingFill = 0.3;

// The share of octave o's Hann window that lies after an onset `since`
// seconds ago (the frame's share of the new sound); 1 without an onset.
double frameFill(int o, double since) noexcept {
    if (since >= longAgo) return 1.0;
    const double x = (since + onsetLag) / (frameSeconds * static_cast<double>(1 << o));
    constexpr double twoPi = 6.283185307179586;
    return x < 1.0 ? x - std::sin(twoPi * x) / twoPi : 1.0;
}

// Each chord's pitch classes, root by root, in the order of its shape's
// intervals, and per quality their count and its square root: classify
// scores all 132 chords at every job, and finding each chord's notes again
// (the shape, a remainder per note) was most of its work. Small enough
// (ten cache lines) that a job which finds it gone from the caches fetches
// little more than the shapes it replaces. Built once, at load time.
struct ChordTable {
    unsigned char pitchClasses[chordQualityCount][pitchClassCount][4] = {};
    int counts[chordQualityCount] = {};
    double sqrtCounts[chordQualityCount] = {};
    ChordTable() noexcept {
        for (int q = 0; q < chordQualityCount; ++q) {
            const ChordShape shape = chordShape(static_cast<ChordQuality>(q));
            counts[q] = shape.count;
            sqrtCounts[q] = std::sqrt(static_cast<double>(shape.count));
            for (int root = 0; root < pitchClassCount; ++root)
                for (int i = 0; i < shape.count; ++i)
                    pitchClasses[q][root][i] =
                        static_cast<unsigned char>((root + shape.intervals[i]) % pitchClassCount);
        }
    }
};
const ChordTable chordTable;

// The profile scaled to its largest value, less a floor; its norm (0 when
// empty).
double profileVector(const double (&chroma)[pitchClassCount], double (&x)[pitchClassCount]) noexcept {
    double largest = 0.0;
    for (double c : chroma)
        if (c > largest) largest = c;
    double norm = 0.0;
    for (int k = 0; k < pitchClassCount; ++k) {
        const double v = largest > 0.0 ? chroma[k] / largest - profileFloor : 0.0;
        x[k] = v > 0.0 ? v : 0.0;
        norm += x[k] * x[k];
    }
    return std::sqrt(norm);
}

// The cosine of the profile with one chord's pitch classes, with the bass's
// say; bassInChord tells whether the bass is one of its notes. q and root
// in range; denominator: the profile's norm times the square root of the
// chord's note count, the same for every root of a quality.
inline double chordScore(const double (&x)[pitchClassCount], double denominator, int root, int q,
                         int bassPitchClass, bool& bassInChord) noexcept {
    const unsigned char* pc = chordTable.pitchClasses[q][root];
    const int count = chordTable.counts[q];
    // The notes added in the shape's order, one at a time from 0; every
    // quality has three or four, spelt out.
    double s = 0.0;
    if (count == 3 || count == 4) {
        s = 0.0 + x[pc[0]] + x[pc[1]] + x[pc[2]];
        bassInChord = pc[0] == bassPitchClass || pc[1] == bassPitchClass || pc[2] == bassPitchClass;
        if (count == 4) {
            s += x[pc[3]];
            bassInChord = bassInChord || pc[3] == bassPitchClass;
        }
    } else {
        bassInChord = false;
        for (int i = 0; i < count; ++i) {
            s += x[pc[i]];
            bassInChord = bassInChord || pc[i] == bassPitchClass;
        }
    }
    s /= denominator;
    if (bassPitchClass == root) s += rootOnBass;
    else if (bassPitchClass >= 0 && !bassInChord) s -= bassOutside;
    return s;
}

double chordScore(const double (&x)[pitchClassCount], double norm, int root, ChordQuality quality,
                  int bassPitchClass, bool& bassInChord) noexcept {
    int q = static_cast<int>(quality);
    q = q >= 0 && q < chordQualityCount ? q : 0;
    return chordScore(x, norm * chordTable.sqrtCounts[q], root >= 0 && root < pitchClassCount ? root : 0, q,
                      bassPitchClass, bassInChord);
}

unsigned pitchClassSet(const Chord& chord) noexcept {
    const ChordShape shape = chordShape(chord.quality);
    unsigned set = 0;
    for (int i = 0; i < shape.count; ++i) set |= 1u << ((chord.root + shape.intervals[i]) % pitchClassCount);
    return set;
}

// How well a profile fits one given chord over the given bass (0 for a
// silent profile).
double scoreOf(const double (&chroma)[pitchClassCount], const Chord& chord, int bassPitchClass) noexcept {
    double x[pitchClassCount];
    const double norm = profileVector(chroma, x);
    bool bassInChord = false;
    return norm > 0.0 ? chordScore(x, norm, chord.root, chord.quality, bassPitchClass, bassInChord) : 0.0;
}

} // namespace

Chord ChordEstimator::classify(const double (&chroma)[pitchClassCount], int bassPitchClass, double* score,
                               double minimum) noexcept {
    double x[pitchClassCount];
    const double norm = profileVector(chroma, x);
    Chord best;
    double bestScore = 0.0;
    for (int q = 0; q < chordQualityCount && norm > 0.0; ++q) {
        const double denominator = norm * chordTable.sqrtCounts[q];
        for (int root = 0; root < pitchClassCount; ++root) {
            bool bassInChord = false;
            const double s = chordScore(x, denominator, root, q, bassPitchClass, bassInChord);
            if (s > bestScore) {
                bestScore = s;
                best.root = root;
                best.quality = static_cast<ChordQuality>(q);
                best.bass = bassInChord ? bassPitchClass : root;
            }
        }
    }
    if (score) *score = bestScore;
    if (bestScore < minimum) return Chord{};
    return best;
}

void ChordEstimator::reset() noexcept {
    mCurrent = Chord{};
    mCandidate = Chord{};
    for (double& x : mPrevious) x = 0.0;
    for (double& x : mProfile) x = 0.0;
    for (double& x : mLast) x = 0.0;
    for (double& x : mBefore) x = 0.0;
    for (double& x : mBeforeProfile) x = 0.0;
    mSinceOnset = longAgo;
    mOnsetLevel = 0.0;
    mShownFor = 0.0;
    mConfirmed = false;
    mWarm = false;
}

double ChordEstimator::novelty(const double (&m)[noteCount]) noexcept {
    double rise = 0.0, total = 0.0;
    mLevel = 0.0;
    for (int n = 0; n < noteCount; ++n) {
        const double now = m[n] > 0.0 ? std::sqrt(m[n]) : 0.0;  // NaN counts as silent
        mLevel += now;
        if (n >= quickOctavesFrom) {
            if (now > mPrevious[n]) rise += now - mPrevious[n];
            total += now;
        }
        mPrevious[n] = now;
    }
    return total > 0.0 ? rise / total : 0.0;
}

void ChordEstimator::onsetFill(double (&fill)[noteCount], bool (&fresh)[octaveCount]) const noexcept {
    for (int o = 0; o < octaveCount; ++o) {
        const double f = mSinceOnset <= onsetWindow ? frameFill(o, mSinceOnset) : 1.0;
        fresh[o] = f >= freshShare;
        const double shown = f > attackFill ? f : attackFill;
        for (int b = 0; b < binsPerOctave; ++b) fill[noteOf(o, b)] = shown;
    }
}

double ChordEstimator::carriedShare(const double (&magnitudes)[noteCount],
                                    const bool (&fresh)[octaveCount]) const noexcept {
    // The octaves whose frames already hold the new sound tell whether the
    // old one goes on: the share of the frame from before the onset that
    // they still hold (1 while it all sounds on, little once it has ended).
    double carried = 0.0, total = 0.0;
    for (int o = 0; o < octaveCount; ++o) {
        if (!fresh[o]) continue;
        for (int b = 0; b < binsPerOctave; ++b) {
            const int n = noteOf(o, b);
            const double before = mBefore[n], now = magnitudes[n];
            carried += now < before ? (now > 0.0 ? now : 0.0) : before;  // NaN counts as nothing
            total += before;
        }
    }
    return total > 0.0 ? carried / total : 0.0;
}

void ChordEstimator::update(const NoteSpectrum& spectrum) noexcept {
    Chord found;
    double score = 0.0;
    // A sudden rise in the octaves whose frames are short starts an onset:
    // for a while each octave shows the new notes only as far as its frame
    // holds them, beside what sounded before, so the new chord's notes come
    // from their upper partials at once, and a chord is named on its first
    // clear frame.
    if (novelty(spectrum.magnitudes) >= onsetNovelty && mSinceOnset >= onsetSpacing) {
        mSinceOnset = 0.0;
        mOnsetLevel = 0.0;
        // The frame before the onset: what still sounds in the long frames.
        for (int n = 0; n < noteCount; ++n) mBefore[n] = mLast[n];
        for (int k = 0; k < pitchClassCount; ++k) mBeforeProfile[k] = mProfile[k];
    } else if (mSinceOnset < longAgo) mSinceOnset += mJobSeconds;
    if (mLevel > mOnsetLevel) mOnsetLevel = mLevel;
    mShownFor += mJobSeconds;
    const bool onset = mSinceOnset <= onsetWindow;
    double fill[noteCount];
    bool fresh[octaveCount];
    onsetFill(fill, fresh);
    if (spectrum.peak >= silenceLevel) {
        // Through an onset each job's frames hold more of the new sound:
        // the notes are found afresh, beside the sound from before the
        // onset; after silence or a reset, too.
        if (onset) {
            const NoteDecomposition::Onset context{fill, mBefore};
            mNotes.analyse(spectrum.magnitudes, nullptr, false, &context);
        } else
            mNotes.analyse(spectrum.magnitudes, nullptr, mWarm);
        mWarm = true;
        // The profile: each note's activation, compressed by a square root
        // so that one loud note does not outweigh the others of a chord;
        // the bass: the lowest note of a fifth of the loudest or more.
        double chroma[pitchClassCount] = {};
        int bass = -1;
        const double* a = mNotes.activation;
        for (int n = 0; n < NoteDecomposition::candidateCount; ++n) {
            if (!(a[n] >= noteShare * mNotes.largest)) continue;
            if (bass < 0 && a[n] >= bassShare * mNotes.largest) bass = n;
            chroma[n % pitchClassCount] += std::sqrt(a[n]);
        }
        // Outside an onset the profile, scaled to its largest value, is
        // smoothed over about 0.1 s: a held chord's frames differ in their
        // weakest notes, and a seventh or a partial that comes and goes
        // would make the label flicker between a triad and its seventh.
        double largest = 0.0;
        for (double c : chroma)
            if (c > largest) largest = c;
        const double keep = onset ? 0.0 : std::exp(-mJobSeconds / profileSeconds);
        for (int k = 0; k < pitchClassCount; ++k) {
            mProfile[k] = keep * mProfile[k] + (1.0 - keep) * (largest > 0.0 ? chroma[k] / largest : 0.0);
            chroma[k] = mProfile[k];
        }
        // A bass in an octave whose frame holds mostly what sounded before
        // waits for it: until then the chord is named in root position.
        const bool lowNoteFilled = bass < 0 || frameFill(octaveOf(bass), mSinceOnset) >= confirmingFill;
        if (bass >= 0 && !fresh[octaveOf(bass)]) bass = -1;
        const int bassPitchClass = bass >= 0 ? bass % pitchClassCount : -1;
        found = classify(chroma, bassPitchClass, &score, onset ? onsetMinimumScore : minimumScore);
        if (!onset && lowNoteFilled && !found.none() && found == mCurrent) mConfirmed = true;
        // Chords of the same notes (C sus4 and F sus2) are the bass's to
        // tell apart: no hold between them.
        if (onset && !mCurrent.none() && !(found == mCurrent)) {
            // A new note over a held chord (a melody's) is an onset too, but
            // the chord goes on, and the decomposition gives what still
            // sounds of it to the frame from before the onset rather than to
            // new notes. So the sound from before counts beside the new
            // notes, as far as the quick octaves show that it goes on, and
            // the shown chord stays while it fits both best; a change of
            // chord ends or damps the old sound (or adds notes that fit
            // another chord better) and lets the new one win.
            const double carried = carriedShare(spectrum.magnitudes, fresh);
            double both[pitchClassCount];
            for (int k = 0; k < pitchClassCount; ++k) both[k] = chroma[k] + carried * mBeforeProfile[k];
            double best = 0.0;
            classify(both, bassPitchClass, &best, 0.0);
            const double held = scoreOf(both, mCurrent, bassPitchClass);
            if (held >= holdScore && (held >= best || (found.none() && carried >= carriedKeep)))
                found = mCurrent;
        } else if (!onset && !mCurrent.none() &&
                   (found.none() || pitchClassSet(found) != pitchClassSet(mCurrent))) {
            const double held = scoreOf(chroma, mCurrent, bassPitchClass);
            // A chord that has lost notes while it dies away is still that
            // chord, once it has been shown long enough not to be an
            // onset's misreading and confirmed by a frame that could tell
            // its notes from its low note's partials.
            const bool lostNotes = !found.none() && (pitchClassSet(found) & ~pitchClassSet(mCurrent)) == 0 &&
                                   mConfirmed;
            const bool dying = mLevel < decayShare * mOnsetLevel;
            if (held >= holdScore &&
                (held >= score - holdMargin || (lostNotes && dying && mShownFor >= decayHoldAfter)))
                found = mCurrent;
        }
    } else
        mWarm = false;
    for (int n = 0; n < noteCount; ++n) mLast[n] = spectrum.magnitudes[n];
    if (found == mCurrent) {
        mCandidate = found;
        return;
    }
    if (found == mCandidate || (!found.none() && (onset || score >= clearScore))) {
        // A new bass under the same chord (its inversion confirmed) keeps
        // the time it has been shown.
        if (found.none() || mCurrent.none() || found.root != mCurrent.root || found.quality != mCurrent.quality) {
            mShownFor = 0.0;
            mConfirmed = false;
        }
        mCurrent = found;
    }
    mCandidate = found;
}

} // namespace Analysis
