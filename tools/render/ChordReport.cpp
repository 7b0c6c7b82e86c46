/*
 * Collects the 20 ms analysis rows into chord segments and a whole-file key and tuning estimate,
 * then formats them as lab or JSON text. Each AddRow refills one reused frame for the estimator
 * and either extends the last segment or opens a new one. Finish has to follow the last row,
 * because until then the final segment stops at that row and not at the end of the input.
 * WriteText only fills a temporary, so the caller still has to commit it.
 */
#include "tools/render/ChordReport.h"

#include "tools/render/PendingFile.h"
#include "tools/render/RenderError.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Render {

namespace {

Analysis::MusicalEstimator::Settings WholeFile()
{
    Analysis::MusicalEstimator::Settings s;
    s.keySeconds = 0.0;
    s.tuningSeconds = 0.0;
    return s;
}

// to_chars ignores the locale, so the decimal separator stays a point, as JSON requires. A value
// too long for the buffer comes out as "0".
std::string Number(double value, int decimals)
{
    char text[48];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

} // namespace

ChordReport::ChordReport(double baseRate, double tuningHz)
    : mWholeFile(WholeFile())
    , mTuning(tuningHz)
{
    // Bin 0 is 51 semitones above the tuning A: at 440 Hz that is about 8372 Hz, or 0.19 cycles
    // per sample at a base rate of 44100. A base rate of 0 yields 0 instead of a division by zero.
    for (int k = 0; k < 12; ++k)
        mFrame.nominalCycles[k] = baseRate > 0.0 ? tuningHz * std::exp2((51.0 + k) / 12.0) / baseRate : 0.0;
}

void ChordReport::AddRow(int64_t timeMs, const AnalysisValues& values)
{
    for (int o = 0; o < 9; ++o)
        for (int k = 0; k < 12; ++k) {
            const int n = Analysis::noteOf(o, k);
            mFrame.magnitudes[n] = values.levels[o][k];
            mFrame.cents[n] = values.cents[o][k];
        }
    mFrame.inputOffsetCents = values.inputOffsetCents;
    mWholeFile.update(mFrame, mTuning);

    // The row at timeMs shows what the editor had been sent by then: the
    // segment of its chord runs from the previous row on.
    char label[32];
    Analysis::harteLabel(values.chord, label, sizeof label);
    const double t = static_cast<double>(timeMs) / 1000.0;
    // Rows at 20, 40 and 60 ms labelled N, N and then a chord give N from 0 to 0.040 and the chord
    // from 0.040 to 0.060. Starting at mLastTime leaves no gap between segments.
    if (mSegments.empty() || mSegments.back().label != label)
        mSegments.push_back({mLastTime, t, label});
    else
        mSegments.back().end = t;
    mLastTime = t;
}

void ChordReport::Finish(double endSeconds)
{
    // An input that ends before the first row still gets one "N" segment. Otherwise the end only
    // moves forward, so no segment is ever shortened.
    if (mSegments.empty())
        mSegments.push_back({0.0, endSeconds, "N"});
    else if (endSeconds > mSegments.back().end)
        mSegments.back().end = endSeconds;
}

std::string ChordReport::Key() const
{
    const Analysis::Estimates& e = mWholeFile.estimates();
    char text[32];
    Analysis::keyName(e.keyTonic, e.keyMode, text, sizeof text);
    return text;
}

std::string ChordReport::LabText() const
{
    std::string text;
    for (const ChordSegment& s : mSegments)
        text += Number(s.start, 3) + " " + Number(s.end, 3) + " " + s.label + "\n";
    return text;
}

std::string ChordReport::JsonText() const
{
    // Labels and key names hold only letters, digits, ':', '/', '#' and
    // spaces: nothing to escape.
    const std::string key = Key();
    // A missing key is written as a bare null, without quotes, so it cannot be mistaken for a
    // name.
    std::string text = "{\n  \"key\": " + (key.empty() ? std::string("null") : "\"" + key + "\"") + ",\n";
    text += "  \"key_strength\": " + Number(KeyStrength(), 3) + ",\n";
    text += "  \"tuning_hz\": " + (TuningHz() > 0.0 ? Number(TuningHz(), 2) : std::string("null")) + ",\n";
    text += "  \"tuning_confidence\": " + Number(TuningConfidence(), 3) + ",\n";
    text += "  \"chords\": [";
    for (size_t i = 0; i < mSegments.size(); ++i) {
        const ChordSegment& s = mSegments[i];
        // The comma goes before every object but the first, since JSON allows none after the last.
        text += std::string(i == 0 ? "\n" : ",\n") + "    {\"start\": " + Number(s.start, 3) +
                ", \"end\": " + Number(s.end, 3) + ", \"label\": \"" + s.label + "\"}";
    }
    text += mSegments.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return text;
}

void WriteText(PendingFile& file, const std::string& text)
{
    const std::string& path = file.Path();
    std::FILE* stream = std::fopen(file.TemporaryPath().c_str(), "wb");
    if (stream == nullptr)
        throw RenderError(CannotWrite(path, errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // Saved now because fclose may change errno.
    const int error = errno;
    // fclose comes first in the condition so that the stream is closed even after a short write.
    // It also flushes, so a full disk may only show up here.
    if (std::fclose(stream) != 0 || !written)
        throw RenderError(CannotWrite(path, written ? errno : error));
}

} // namespace Render
