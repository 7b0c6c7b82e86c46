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
    mTuning.update(frame, mSpectrum, tuningHz);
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
