#pragma once
// The key (24 major and minor keys) over a sliding window.
//
// Every job's residual pitch-class profile, scaled to sum 1, is added into
// a running profile that forgets exponentially with the time constant
// (4 s in the plug-in: after a modulation the old key's share falls below
// the new one's within about 3 s and to 8 % after 10 s); a time constant of
// 0 keeps everything, for a whole file. The key is the one whose major or
// minor profile (how often each pitch class sounds in a large corpus of
// pieces in that mode) correlates best with the running profile; the
// strength is that correlation (0 when negative) times how full the window
// is, so silence, noise and the first moments give a low strength.
// Allocation-free; one thread.

#include "analysis/NoteLayout.h"

namespace Analysis {

class KeyEstimator {
public:
    KeyEstimator(double timeConstantSeconds, double jobSeconds) noexcept;
    void reset() noexcept;
    // One job's profile; an all-zero profile (nothing sounding) adds nothing
    // but still lets the window forget.
    void update(const double (&chroma)[pitchClassCount]) noexcept;

    int tonic() const noexcept { return mTonic; }  // -1: none yet
    int mode() const noexcept { return mMode; }    // 0 major, 1 minor
    double strength() const noexcept { return mStrength; }

private:
    double mCentred[2][pitchClassCount] = {};  // the major and minor profiles, centred, unit length
    double mProfile[pitchClassCount] = {};
    double mWeight = 0.0;
    double mDecay;
    int mTonic = -1;
    int mMode = 0;
    double mStrength = 0.0;
};

} // namespace Analysis
