#pragma once
// The analysis as a table of text: a header row, then one row per 20 ms of
// audio time with the newest values the editor had been sent by then.
//
// Columns: time_s; the 108 linear magnitudes in ascending pitch, "C1" (octave
// 8, bin 0) to "B9" (octave 0, bin 11); the pitch-class profile "pc_C" ..
// "pc_B"; the octave means "octave_1" (C1 to B1, octave 8) .. "octave_9";
// then the estimates: "chord" (Harte syntax, "N" for none), "key" ("A minor",
// empty before any) and "tuning_hz" (the input's reference A, empty before
// any).
// Numbers are written the same way everywhere, whatever the locale: time in
// seconds with three decimals (exact, the rows fall on whole milliseconds),
// values in scientific notation with ten significant digits.

#include "tools/render/EditorView.h"
#include "tools/render/PendingFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Render {

class CsvTable {
public:
    // Creates the file's temporary beside path; throws RenderError.
    explicit CsvTable(const std::string& path);
    ~CsvTable();
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;

    void WriteRow(int64_t timeMs, const AnalysisValues& values);
    // Flushes and closes the temporary file; throws RenderError when the
    // data did not all reach it. Commit() of File() then publishes it.
    void Finish();
    PendingFile& File() { return mFile; }

private:
    void Put(const std::string& text);

    PendingFile mFile;
    std::FILE* mStream = nullptr;
    std::string mLine;
};

} // namespace Render
