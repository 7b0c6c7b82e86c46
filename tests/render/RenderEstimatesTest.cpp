// The renderer's musical outputs: the table's chord, key and tuning columns,
// the MIREX lab file and the JSON report, on a file of two chords played as
// harmonic tones a few cents sharp.
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace render_test;

namespace {

// C major (C4 E4 G4) for 3 s, then A minor (A3 C4 E4) for 3 s, at A = 443 Hz.
double TwoChords(int64_t frame)
{
    const double t = static_cast<double>(frame) / 44100.0;
    const int major[] = {-9, -5, -2};
    const int minor[] = {-12, -9, -5};
    const int* notes = t < 3.0 ? major : minor;
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double hz = 443.0 * std::exp2(notes[i] / 12.0);
        for (int k = 1; k <= 5; ++k)
            s += 0.08 / k * std::sin(2.0 * std::numbers::pi * k * hz * t + k);
    }
    return s;
}

TEST(RenderEstimates, TableLabAndReportAgreeOnTheChordsKeyAndTuning)
{
    const fs::path dir = ScratchFolder();
    WriteAudio(dir / "chords.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 6 * 44100,
               [](int, int64_t n) { return TwoChords(n); });
    const RunResult r = RunRender({"chords.wav", "-o", "p.png", "--csv", "t.csv", "--lab", "c.lab", "--report",
                                   "r.json"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;

    // The summary names the key and the tuning.
    EXPECT_NE(r.out.find("key "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tuning A = 443."), std::string::npos) << r.out;

    // The table: three new columns after the existing ones.
    const Table t = ReadTable(dir / "t.csv");
    ASSERT_GE(t.header.size(), 3u);
    const size_t n = t.header.size();
    EXPECT_EQ(t.header[n - 4], "octave_9") << "the existing columns stay first";
    EXPECT_EQ(t.header[n - 3], "chord");
    EXPECT_EQ(t.header[n - 2], "key");
    EXPECT_EQ(t.header[n - 1], "tuning_hz");
    const auto cell = [&](double seconds, size_t column) { return t.texts[static_cast<size_t>(seconds * 50) - 1][column]; };
    EXPECT_EQ(cell(2.5, n - 3), "C:maj");
    EXPECT_EQ(cell(5.5, n - 3), "A:min");
    EXPECT_NEAR(std::stod(cell(5.5, n - 1)), 443.0, 0.3);
    EXPECT_FALSE(cell(5.5, n - 2).empty());

    // The lab file: segments that tile the file, in Harte syntax.
    std::istringstream lab(Slurp(dir / "c.lab"));
    double start, end, previousEnd = 0.0, majorSeconds = 0.0, minorSeconds = 0.0;
    std::string label;
    int lines = 0;
    while (lab >> start >> end >> label) {
        ++lines;
        EXPECT_DOUBLE_EQ(start, previousEnd);
        EXPECT_GT(end, start);
        EXPECT_TRUE(std::regex_match(label, std::regex("N|[A-G]#?:(maj|min|dim|aug|sus2|sus4|7|maj7|min7|hdim7|dim7)(/b{0,2}#?[1-7])?")))
            << label;
        if (label == "C:maj") majorSeconds += end - start;
        if (label == "A:min") minorSeconds += end - start;
        previousEnd = end;
    }
    EXPECT_GT(lines, 1);
    EXPECT_NEAR(previousEnd, 6.0, 1e-9) << "the last segment ends with the file";
    EXPECT_GT(majorSeconds, 2.5);
    EXPECT_GT(minorSeconds, 2.5);

    // The report: the whole file's key and tuning, and the same segments.
    const std::string json = Slurp(dir / "r.json");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(json, m, std::regex("\"tuning_hz\": ([0-9.]+)")));
    EXPECT_NEAR(std::stod(m[1]), 443.0, 0.3);
    ASSERT_TRUE(std::regex_search(json, m, std::regex("\"tuning_confidence\": ([0-9.]+)")));
    EXPECT_GT(std::stod(m[1]), 0.5);
    ASSERT_TRUE(std::regex_search(json, m, std::regex("\"key\": \"([A-G]#? (major|minor))\"")));
    EXPECT_TRUE(m[1] == "C major" || m[1] == "A minor") << m[1];
    ASSERT_TRUE(std::regex_search(json, m, std::regex("\"key_strength\": ([0-9.]+)")));
    EXPECT_GT(std::stod(m[1]), 0.0);
    EXPECT_NE(json.find("{\"start\": 0.000, \"end\": "), std::string::npos) << json;
    EXPECT_NE(json.find("\"label\": \"A:min\"}"), std::string::npos) << json;
}

TEST(RenderEstimates, SilenceGivesNoChordNoKeyNoTuning)
{
    const fs::path dir = ScratchFolder();
    WriteAudio(dir / "silence.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 48000, [](int, int64_t) { return 0.0; });
    const RunResult r = RunRender({"silence.wav", "-q", "--lab", "c.lab", "--report", "r.json"}, dir);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(dir / "c.lab"), "0.000 1.000 N\n");
    const std::string json = Slurp(dir / "r.json");
    EXPECT_NE(json.find("\"key\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"tuning_hz\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"tuning_confidence\": 0.000"), std::string::npos) << json;
}

} // namespace
