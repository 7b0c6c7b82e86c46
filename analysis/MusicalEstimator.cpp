#include "analysis/MusicalEstimator.h"

#include <cmath>

namespace Analysis {

MusicalEstimator::MusicalEstimator(const Settings& settings) noexcept
    : mTuning(settings.tuningSeconds, settings.jobSeconds)
    , mChord(settings.jobSeconds)
    , mKey(settings.keySeconds, settings.jobSeconds) {}

void MusicalEstimator::reset() noexcept {
    mTuning.reset();
    mChord.reset();
    mKey.reset();
    mEstimates = Estimates{};
    mInputOffset = 0.0;
}

const Estimates& MusicalEstimator::update(const NoteFrame& frame, double tuningHz) noexcept {
    mSpectrum.analyse(frame.magnitudes);
    // The tuning hears each measured partial at the level of the bin that
    // measured it, which lies within a quarter of a semitone of it wherever
    // the notes' bins sit. At the notes' levels, an input about a quarter
    // tone off would be heard only where its partials come near the bins
    // (a stray partial, a body resonance that follows no tuning): their
    // votes would settle the bins there, and the music's own notes, in the
    // nulls between, would never be heard.
    double seen[noteCount];
    for (int n = 0; n < noteCount; ++n)
        seen[n] = frame.centsLevels[n] > frame.magnitudes[n] ? frame.centsLevels[n] : frame.magnitudes[n];
    mTuningSpectrum.analyse(seen, &mSpectrum);
    mTuning.update(frame, mTuningSpectrum, tuningHz);
    mChord.update(mSpectrum);
    double chroma[pitchClassCount];
    if (mSpectrum.peak >= ChordEstimator::silenceLevel) mSpectrum.chroma(chroma);
    else
        for (double& c : chroma) c = 0.0;
    mKey.update(chroma);

    mEstimates.tuningHz = mTuning.referenceHz(tuningHz);
    mEstimates.tuningConfidence = mTuning.confidence();
    mEstimates.chord = mChord.current();
    mEstimates.keyTonic = mKey.tonic();
    mEstimates.keyMode = mKey.mode();
    mEstimates.keyStrength = mKey.strength();
    // Silence and noise leave the last confident offset in place. Little
    // confidence is enough: with the bins on the tuning in force, a
    // quarter-tone-off input's notes are heard faintly and give little
    // evidence until the bins move to them, and a wrong move costs nothing
    // (the quarter-tone bins measure any offset).
    constexpr double confident = 0.1;
    if (mEstimates.tuningHz > 0.0 && tuningHz > 0.0 && mEstimates.tuningConfidence >= confident) {
        const double cents = 1200.0 * std::log2(mEstimates.tuningHz / tuningHz);
        mInputOffset = cents - 100.0 * std::round(cents / 100.0);
    }
    return mEstimates;
}

} // namespace Analysis
