#pragma once
// The reference A at which the input is tuned, from the deviations of its
// salient notes.
//
// Each trusted deviation (a salient local peak that is no inharmonic
// partial of a lower note) is turned into the input's offset from
// equal temperament at A = 440 Hz, taken modulo a semitone (a recording at
// A = 415 is one at 440 played a semitone lower), and added into a
// circular histogram of half-cent cells, weighted by the square root of its
// true level (the level seen, divided by the kernel's response at that
// deviation) relative to the frame's loudest. The histogram forgets with the
// stated time constant (none when it is 0). The estimate is the circular mean
// of the cells within 10 cents of the histogram's smoothed peak, so a few
// outlying notes (an instrument's own out-of-tune samples, leftover
// partials) do not pull it; the confidence is the share of the weight in
// that window beyond what evenly spread deviations would put there, times
// how much evidence has gathered.
//
// A piano is tuned in stretched octaves: the tuner sets A4 and the
// temperament octave around it to the reference and stretches outward,
// the bass flat and the treble sharp by amounts that grow with the distance
// from the middle (10 to 30 cents at the ends of the keyboard), so that the
// low notes' upper partials, themselves sharp by the strings' stiffness,
// beat with the middle notes as little as possible. There the fundamentals
// of the whole keyboard name no single reference; the middle does. The
// votes therefore go into a second histogram too, weighted towards A4, and
// where the bass votes lie flat of the ones near A4 (or the treble's sharp
// of them) by more than instruments' own samples scatter, the estimate
// is taken from that one. An instrument that is not stretched (an organ,
// a synthesizer, an ensemble whose bass sits a few cents sharp) shows no
// such lean and keeps the votes of every register.
//
// update() runs once per job of jobSeconds; allocation-free; one thread.

#include "analysis/NoteLayout.h"
#include "analysis/NoteSpectrum.h"

namespace Analysis {

class TuningEstimator {
public:
    static constexpr double lowestHz = 415.0;
    static constexpr double highestHz = 465.0;

    TuningEstimator(double timeConstantSeconds, double jobSeconds) noexcept;
    void reset() noexcept;
    // spectrum: the frame as the bins that measured its deviations see it
    // (see MusicalEstimator); tuningHz: the tuning in force, to which the
    // frame's cents refer.
    void update(const NoteFrame& frame, const NoteSpectrum& spectrum, double tuningHz) noexcept;

    // The input's reference A in Hz, the one of the semitone-equivalent
    // values nearest the tuning in force, kept within 415..465; 0 before any
    // evidence.
    double referenceHz(double tuningHz) const noexcept;
    // 0..1.
    double confidence() const noexcept { return mConfidence; }
    // The offset in cents from A = 440 Hz modulo a semitone, -50..50.
    double offsetCents() const noexcept { return mOffset; }

private:
    static constexpr int cells = 200;  // half a cent each
    double mHistogram[cells] = {};
    // The same votes weighted towards A4.
    double mMiddle[cells] = {};
    // Votes as sums of unit vectors around the semitone's circle (cos,
    // sin): all of them weighted as in mMiddle, and those of the bass and of
    // the treble weighted as in mHistogram.
    double mLeans[3][2] = {};
    // 0..1: how far the estimate follows the middle histogram.
    double mStretch = 0.0;
    double mDecay;
    double mOffset = 0.0;
    double mConfidence = 0.0;
    double mTotal = 0.0;
    void estimate() noexcept;
    double stretchShare() const noexcept;
};

} // namespace Analysis
