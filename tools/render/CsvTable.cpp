/*
 * Writes the analysis table line by line into a temporary file. The constructor opens it and
 * writes the header, and WriteRow must append its fields in exactly that column order. Finish ends
 * the writing: it gives up the stream, so no row may follow, and the caller then commits the file.
 */
#include "tools/render/CsvTable.h"

#include "tools/render/RenderError.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>

namespace Render {

namespace {

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Puts the comma before the number, so the line must already hold its time field. 0.5 becomes
// ",5.000000000e-01"; a failed conversion leaves the field empty but keeps the columns aligned.
void AppendNumber(std::string& line, double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 9);
    line.push_back(',');
    line.append(text, ec == std::errc() ? end : text);
}

} // namespace

CsvTable::CsvTable(const std::string& path)
    : mFile(path)
{
    mStream = std::fopen(mFile.TemporaryPath().c_str(), "wb");
    if (mStream == nullptr)
        throw RenderError(CannotWrite(path, errno));

    std::string header = "time_s";
    // Octave 8 holds C1 .. B1, octave 0 holds C9 .. B9.
    for (int o = 8; o >= 0; --o)
        for (const char* name : kNoteNames)
            header += "," + std::string(name) + std::to_string(9 - o);
    for (const char* name : kNoteNames)
        header += ",pc_" + std::string(name);
    for (int n = 1; n <= 9; ++n)
        header += ",octave_" + std::to_string(n);
    header += ",chord,key,tuning_hz";
    Put(header + "\n");
}

CsvTable::~CsvTable()
{
    // Still set only when Finish has not run. The stream is closed here because mFile is destroyed
    // after this body.
    if (mStream != nullptr)
        std::fclose(mStream);
}

void CsvTable::Put(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), mStream) != text.size())
        throw RenderError(CannotWrite(mFile.Path(), errno));
}

void CsvTable::WriteRow(int64_t timeMs, const AnalysisValues& values)
{
    char time[32];
    // Integer arithmetic keeps the time exact: 1020 ms gives "1.020".
    std::snprintf(time, sizeof time, "%" PRId64 ".%03" PRId64, timeMs / 1000, timeMs % 1000);
    // Reusing mLine lets its capacity carry over from row to row.
    mLine.assign(time);
    for (int o = 8; o >= 0; --o)
        for (int k = 0; k < 12; ++k)
            AppendNumber(mLine, values.magnitudes[o][k]);
    for (const double v : values.pitchClasses)
        AppendNumber(mLine, v);
    for (int o = 8; o >= 0; --o)
        AppendNumber(mLine, values.octaveMeans[o]);
    char text[32];
    Analysis::harteLabel(values.chord, text, sizeof text);
    mLine.push_back(',');
    mLine += text;
    Analysis::keyName(values.keyTonic, values.keyMode, text, sizeof text);
    mLine.push_back(',');
    mLine += text;
    mLine.push_back(',');
    // The comma is already in place, so an unmeasured tuning leaves an empty last column.
    if (values.tuningHz > 0.0) {
        const auto [end, ec] = std::to_chars(text, text + sizeof text, values.tuningHz, std::chars_format::fixed, 2);
        mLine.append(text, ec == std::errc() ? end : text);
    }
    mLine.push_back('\n');
    Put(mLine);
}

void CsvTable::Finish()
{
    std::FILE* stream = mStream;
    // Cleared before anything can throw, so the destructor does not close the stream a second
    // time.
    mStream = nullptr;
    if (std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        const int error = errno;
        std::fclose(stream);
        throw RenderError(CannotWrite(mFile.Path(), error));
    }
    if (std::fclose(stream) != 0)
        throw RenderError(CannotWrite(mFile.Path(), errno));
}

} // namespace Render
