#pragma once
// All the estimates of one frame, with the state they carry from frame to
// frame: the note spectrum of the frame, then the tuning, the chord and the
// key. One update per job (20 ms in the plug-in); allocation-free after
// construction; one thread at a time.

#include "analysis/ChordEstimator.h"
#include "analysis/KeyEstimator.h"
#include "analysis/MusicalNames.h"
#include "analysis/NoteLayout.h"
#include "analysis/NoteSpectrum.h"
#include "analysis/TuningEstimator.h"

namespace Analysis {

struct Estimates {
    double tuningHz = 0.0;  // 0: no estimate yet
    double tuningConfidence = 0.0;
    Chord chord;
    int keyTonic = -1;  // -1: none
    int keyMode = 0;    // 0 major, 1 minor
    double keyStrength = 0.0;
};

class MusicalEstimator {
public:
    struct Settings {
        double jobSeconds = 0.02;
        // Forgetting time constants; 0 keeps everything (a whole file).
        double keySeconds = 4.0;
        double tuningSeconds = 5.0;
    };

    explicit MusicalEstimator(const Settings& settings) noexcept;
    MusicalEstimator() noexcept : MusicalEstimator(Settings{}) {}
    void reset() noexcept;
    // tuningHz: the tuning in force, to which frame.cents refer.
    const Estimates& update(const NoteFrame& frame, double tuningHz) noexcept;

    const Estimates& estimates() const noexcept { return mEstimates; }
    // Where the notes' bins belong: the input's offset in cents from the
    // tuning in force (-50..50) by the last tuning estimate of some confidence, 0
    // before one.
    double inputOffsetCents() const noexcept { return mInputOffset; }
    const NoteSpectrum& spectrum() const noexcept { return mSpectrum; }

private:
    NoteSpectrum mSpectrum;
    // The same frame at the levels that the tuning hears.
    NoteSpectrum mTuningSpectrum;
    TuningEstimator mTuning;
    ChordEstimator mChord;
    KeyEstimator mKey;
    Estimates mEstimates;
    double mInputOffset = 0.0;
};

} // namespace Analysis
