#pragma once
// The musical summary of a whole render: the chord segments (from the chord
// the editor was sent at each 20 ms row), and the key and tuning of the
// whole file, from estimators that forget nothing, fed with the same
// magnitudes and cents the editor was sent.
//
// Written as a MIREX lab file (start end label, seconds, Harte syntax, as
// mir_eval reads it) and as a JSON report. Both appear whole or not at all.

#include "analysis/MusicalEstimator.h"
#include "tools/render/EditorView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Render {

struct ChordSegment {
    double start;
    double end;
    std::string label;
};

class ChordReport {
public:
    // baseRate: the rate of the analysis's highest octave; tuningHz: the
    // tuning in force.
    ChordReport(double baseRate, double tuningHz);

    // One row of the table: the values as the editor had them at timeMs.
    void AddRow(int64_t timeMs, const AnalysisValues& values);
    // The end of the input closes the last segment.
    void Finish(double endSeconds);

    const std::vector<ChordSegment>& Segments() const { return mSegments; }
    // "A minor", or "" when nothing tonal sounded.
    std::string Key() const;
    double KeyStrength() const { return mWholeFile.estimates().keyStrength; }
    // 0 when nothing was measured.
    double TuningHz() const { return mWholeFile.estimates().tuningHz; }
    double TuningConfidence() const { return mWholeFile.estimates().tuningConfidence; }

    std::string LabText() const;
    std::string JsonText() const;

private:
    Analysis::MusicalEstimator mWholeFile;
    Analysis::NoteFrame mFrame;
    double mTuning;
    std::vector<ChordSegment> mSegments;
    double mLastTime = 0.0;
};

class PendingFile;
// Writes text into file's temporary; throws RenderError. Commit() publishes.
void WriteText(PendingFile& file, const std::string& text);

} // namespace Render
