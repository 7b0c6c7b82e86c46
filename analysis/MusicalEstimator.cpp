#include "analysis/MusicalEstimator.h"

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
    return mEstimates;
}

} // namespace Analysis
