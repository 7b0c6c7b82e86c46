// Every chord quality and inversion, played as harmonic tones through the
// plug-in's jobs: root, quality and bass exact; and how soon a new chord is
// named after its onset.
#include "analysis/ChordEstimator.h"
#include "analysis/NoteSpectrum.h"
#include "tests/analysis/EstimateRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

using Analysis::Chord;
using Analysis::ChordQuality;
using TestSupport::EstimateRun;
using TestSupport::noteHz;
using TestSupport::Tone;

struct ChordCase {
    int root;  // pitch class
    ChordQuality quality;
    int inversion;  // 0 root position, 1 first, ...
};

// The chord voiced close from its bass, in the octave of C3..B3 or above.
std::vector<Tone> Voicing(const ChordCase& c) {
    const Analysis::ChordShape shape = Analysis::chordShape(c.quality);
    std::vector<Tone> tones;
    const int base = 36 + c.root;  // C4 = 36 in the C1 line
    for (int i = 0; i < shape.count; ++i) {
        int note = base + shape.intervals[i];
        if (i < c.inversion) note += 12;
        tones.push_back(Tone{noteHz(note, 440.0)});
    }
    return tones;
}

std::string Label(const Chord& chord) {
    char text[32];
    Analysis::harteLabel(chord, text, sizeof text);
    return text;
}

Chord Expected(const ChordCase& c) {
    const Analysis::ChordShape shape = Analysis::chordShape(c.quality);
    return Chord{c.root, c.quality, (c.root + shape.intervals[c.inversion]) % 12};
}

class EveryChord : public ::testing::TestWithParam<ChordCase> {};

TEST_P(EveryChord, NamedWithRootQualityAndBass)
{
    const ChordCase c = GetParam();
    EstimateRun run;
    const auto frames = run.feedTones(1.5, Voicing(c));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(Label(frames.back().chord()), Label(Expected(c)));
}

// Triads and sevenths in every inversion; augmented, sus and diminished
// sevenths only in root position, since their inversions are other chords'
// root positions (C aug/E is E aug, C sus4/F is F sus2, ...). Roots vary so
// that a pitch-class slip shows.
INSTANTIATE_TEST_SUITE_P(
    Qualities, EveryChord,
    ::testing::Values(ChordCase{0, ChordQuality::Major, 0}, ChordCase{2, ChordQuality::Major, 1},
                      ChordCase{7, ChordQuality::Major, 2}, ChordCase{9, ChordQuality::Minor, 0},
                      ChordCase{4, ChordQuality::Minor, 1}, ChordCase{11, ChordQuality::Minor, 2},
                      ChordCase{11, ChordQuality::Diminished, 0}, ChordCase{1, ChordQuality::Diminished, 1},
                      ChordCase{6, ChordQuality::Diminished, 2}, ChordCase{3, ChordQuality::Augmented, 0},
                      ChordCase{2, ChordQuality::Sus2, 0}, ChordCase{7, ChordQuality::Sus4, 0},
                      ChordCase{7, ChordQuality::Dominant7, 0}, ChordCase{0, ChordQuality::Dominant7, 1},
                      ChordCase{5, ChordQuality::Dominant7, 2}, ChordCase{10, ChordQuality::Dominant7, 3},
                      ChordCase{5, ChordQuality::Major7, 0}, ChordCase{0, ChordQuality::Major7, 1},
                      ChordCase{8, ChordQuality::Major7, 2}, ChordCase{3, ChordQuality::Major7, 3},
                      ChordCase{2, ChordQuality::Minor7, 0}, ChordCase{9, ChordQuality::Minor7, 1},
                      ChordCase{4, ChordQuality::Minor7, 2}, ChordCase{6, ChordQuality::Minor7, 3},
                      ChordCase{11, ChordQuality::HalfDiminished7, 0},
                      ChordCase{2, ChordQuality::HalfDiminished7, 1},
                      ChordCase{9, ChordQuality::HalfDiminished7, 2},
                      ChordCase{4, ChordQuality::HalfDiminished7, 3}, ChordCase{1, ChordQuality::Diminished7, 0}));

// Voicings that hide a chord's notes among the partials of others: bright
// tones whose twelfths land on the seventh or the fifth, a bass doubled an
// octave or two below, a louder melody note on top.
struct VoicingCase {
    const char* what;
    std::vector<int> notes;  // C1 line: C3 = 24, C4 = 36
    double rolloff;
    int loudTop;  // the top note twice as loud (a melody) when 1
    const char* expected;
};

void PrintTo(const VoicingCase& c, std::ostream* os) { *os << c.what; }

class HardVoicing : public ::testing::TestWithParam<VoicingCase> {};

TEST_P(HardVoicing, NamedWithRootQualityAndBass)
{
    const VoicingCase& c = GetParam();
    std::vector<Tone> tones;
    for (size_t i = 0; i < c.notes.size(); ++i) {
        Tone t{noteHz(c.notes[i], 440.0)};
        t.rolloff = c.rolloff;
        if (c.loudTop && i + 1 == c.notes.size()) t.amplitude *= 2.0;
        tones.push_back(t);
    }
    EstimateRun run;
    const auto frames = run.feedTones(2.0, tones);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(Label(frames.back().chord()), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Voicings, HardVoicing,
    ::testing::Values(VoicingCase{"bright C min7", {24, 27, 31, 34}, 0.4, 0, "C:min7"},
                      VoicingCase{"bright F maj7", {29, 33, 36, 40}, 0.4, 0, "F:maj7"},
                      VoicingCase{"bright B hdim7", {35, 38, 41, 45}, 0.4, 0, "B:hdim7"},
                      VoicingCase{"bright G7/B", {35, 38, 41, 43}, 0.4, 0, "G:7/3"},
                      VoicingCase{"bright E min", {28, 31, 35}, 0.4, 0, "E:min"},
                      VoicingCase{"D maj, bass an octave below", {14, 26, 30, 33}, 1.0, 0, "D:maj"},
                      VoicingCase{"A min7/C, bass two octaves below", {0, 24, 28, 31, 33}, 1.0, 0, "A:min7/b3"},
                      VoicingCase{"C maj/E, bass an octave below", {16, 28, 31, 36}, 1.0, 0, "C:maj/3"},
                      VoicingCase{"A min, melody E5 on top", {33, 36, 40, 52}, 1.0, 1, "A:min"},
                      VoicingCase{"F maj7, melody A5 on top", {29, 33, 36, 40, 57}, 0.7, 1, "F:maj7"}));

// Root and quality come from every octave, the high ones with short frames
// among them; the bass needs the low octaves, whose frames are long, so the
// inversion may follow later.
TEST(ChordOnset, NewChordNamedWithin150Ms)
{
    EstimateRun run;
    run.feedTones(1.5, Voicing({0, ChordQuality::Major, 0}));
    const double onset = run.seconds();
    const auto frames = run.feedTones(1.0, Voicing({9, ChordQuality::Minor, 0}));
    double namedAt = -1.0;
    for (const auto& f : frames) {
        const Chord c = f.chord();
        if (c.root == 9 && c.quality == ChordQuality::Minor) {
            namedAt = f.seconds;
            break;
        }
    }
    ASSERT_GE(namedAt, 0.0) << "never named";
    EXPECT_LE(namedAt - onset, 0.150);
    EXPECT_EQ(Label(frames.back().chord()), "A:min");
}

// A change to a seventh chord over a new low bass, an onset after silence,
// and changes whose old chord fills the long low frames for a while after
// the onset (a shared note, a low bass, bright tones whose upper partials
// tell the new notes early): root and quality within 150 ms, the whole
// label by the end.
struct ChangeCase {
    const char* what;
    std::vector<int> from;  // C1 line; empty: silence
    std::vector<int> to;
    int root;
    ChordQuality quality;
    const char* expected;
    double rolloff = 1.0;  // below 1: bright tones, as a struck string's attack
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class ChordChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChordChange, NamedWithin150Ms)
{
    const ChangeCase& c = GetParam();
    auto tones = [&c](const std::vector<int>& notes) {
        std::vector<Tone> t;
        for (int n : notes) t.push_back(Tone{noteHz(n, 440.0), 0.1, c.rolloff});
        return t;
    };
    EstimateRun run;
    if (c.from.empty()) run.feed(1.0, [](double) { return 0.0; });
    else run.feedTones(1.5, tones(c.from));
    const double onset = run.seconds();
    const auto frames = run.feedTones(1.5, tones(c.to));
    double namedAt = -1.0;
    for (const auto& f : frames)
        if (f.chord().root == c.root && f.chord().quality == c.quality) {
            namedAt = f.seconds;
            break;
        }
    ASSERT_GE(namedAt, 0.0) << "never named";
    EXPECT_LE(namedAt - onset, 0.150);
    EXPECT_EQ(Label(frames.back().chord()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChordChange,
    ::testing::Values(ChangeCase{"A min to F maj7 with a low bass", {33, 36, 40}, {17, 29, 33, 36, 40}, 5,
                                 ChordQuality::Major7, "F:maj7"},
                      ChangeCase{"silence to B hdim7", {}, {35, 38, 41, 45}, 11, ChordQuality::HalfDiminished7,
                                 "B:hdim7"},
                      ChangeCase{"G maj to A min", {31, 35, 38}, {33, 36, 40}, 9, ChordQuality::Minor, "A:min"},
                      ChangeCase{"C maj to G maj", {24, 28, 31}, {31, 35, 38}, 7, ChordQuality::Major, "G:maj"},
                      ChangeCase{"C maj over its bass an octave below to F maj", {12, 24, 28, 31},
                                 {17, 29, 33, 36}, 5, ChordQuality::Major, "F:maj"},
                      ChangeCase{"bright A min to D maj", {33, 36, 40}, {26, 30, 33}, 2, ChordQuality::Major,
                                 "D:maj", 0.4}));

// A melody note entering over a held chord is an onset in the quick octaves,
// but the chord goes on: whether the note is one of its own or a passing
// note, the chord stays named through the note's onset and after it.
struct MelodyCase {
    const char* what;
    std::vector<int> chord;  // C1 line
    int melody;
    const char* expected;
};

void PrintTo(const MelodyCase& c, std::ostream* os) { *os << c.what; }

class MelodyOverChord : public ::testing::TestWithParam<MelodyCase> {};

TEST_P(MelodyOverChord, HeldChordStaysNamed)
{
    const MelodyCase& c = GetParam();
    std::vector<Tone> tones;
    for (int n : c.chord) tones.push_back(Tone{noteHz(n, 440.0)});
    EstimateRun run;
    const auto before = run.feedTones(1.5, tones);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(Label(before.back().chord()), c.expected);
    tones.push_back(Tone{noteHz(c.melody, 440.0)});
    const auto frames = run.feedTones(1.0, tones);
    int named = 0;
    std::string first;
    for (const auto& f : frames) {
        const std::string label = Label(f.chord());
        if (label == c.expected) ++named;
        else if (first.empty()) first = label;
    }
    EXPECT_EQ(named, static_cast<int>(frames.size())) << "first other label: " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Melodies, MelodyOverChord,
    ::testing::Values(MelodyCase{"C maj, its third E5 on top", {24, 28, 31}, 52, "C:maj"},
                      MelodyCase{"C maj, a passing D5 on top", {24, 28, 31}, 50, "C:maj"},
                      MelodyCase{"A min over its bass, a passing B5 on top", {21, 33, 36, 40}, 59, "A:min"},
                      MelodyCase{"G7, its root G5 on top", {31, 35, 38, 41}, 55, "G:7"}));

// A plucked chord whose upper notes die away first, as a guitar's do: the
// chord stays named while what is left still fits it (A# and D alone fit
// A# major no better than D minor or G minor), and a seventh chord stays a
// seventh chord when its seventh on top has died away.
struct DecayCase {
    const char* what;
    std::vector<std::pair<int, double>> notes;  // C1 line, decay time in s
    double from;                                // s: named from then on
    const char* expected;
};

void PrintTo(const DecayCase& c, std::ostream* os) { *os << c.what; }

class ChordDecay : public ::testing::TestWithParam<DecayCase> {};

TEST_P(ChordDecay, PluckedChordKeepsItsNameWhileItsUpperNotesFade)
{
    const DecayCase& c = GetParam();
    EstimateRun run;
    const auto frames = run.feed(2.0, [&](double t) {
        double s = 0.0;
        for (const auto& [note, decay] : c.notes)
            s += std::exp(-t / decay) * toneSample(Tone{noteHz(note, 440.0)}, t);
        return s;
    });
    int named = 0, after = 0;
    for (const auto& f : frames) {
        if (f.seconds < c.from) continue;
        ++after;
        named += Label(f.chord()) == c.expected;
    }
    EXPECT_EQ(named, after) << c.expected << " for " << named << " of " << after << " frames";
}

INSTANTIATE_TEST_SUITE_P(
    Decays, ChordDecay,
    ::testing::Values(DecayCase{"A# major, F4 and D4 fading", {{34, 3.0}, {38, 0.6}, {41, 0.15}}, 0.3, "A#:maj"},
                      DecayCase{"C min7, its seventh fading", {{24, 1.0}, {27, 1.0}, {31, 1.0}, {34, 0.2}}, 0.5,
                                "C:min7"}));

// The estimator fed frame by frame with note magnitudes as the octave
// transforms give them after an onset from silence: each octave's frame
// fills with the new sound over its length (C2..B2 in 1.49 s), and until
// the bass's frame has filled the bass reads weak against its partials in
// the quicker octaves above, so its twelfth stands out as a note of its own
// (E's B under C/E, the major seventh). A plucked first inversion whose
// first frames show that seventh is named the triad once the frames tell
// the partial from a note, as the chord dies away; the seventh chord over
// the same bass, whose seventh dies first, stays the seventh chord.
struct FillingCase {
    const char* what;
    std::vector<std::pair<int, double>> notes;  // C1 line, decay time in s
    int twelfth;                                // the bass's twelfth, C1 line
    const char* expected;
};

void PrintTo(const FillingCase& c, std::ostream* os) { *os << c.what; }

class FillingFrames : public ::testing::TestWithParam<FillingCase> {};

// The share of octave o's Hann window that lies after the onset t ago.
double FrameFill(int octave, double t) {
    const double x = t / (512.0 / 44100.0 * (1 << octave));
    return x < 1.0 ? x - std::sin(2.0 * std::numbers::pi * x) / (2.0 * std::numbers::pi) : 1.0;
}

TEST_P(FillingFrames, NamedForTheNotesPlayedOnceTheBassFrameHasFilled)
{
    const FillingCase& c = GetParam();
    constexpr std::pair<int, double> partials[] = {{0, 1.0}, {12, 0.5}, {19, 0.33}, {24, 0.25}, {28, 0.2}};
    Analysis::ChordEstimator estimator;
    Analysis::NoteSpectrum spectrum;
    std::string seen;
    int named = 0, after = 0;
    for (int job = 1; job <= 100; ++job) {
        const double t = 0.02 * job;
        double frame[Analysis::noteCount] = {};
        for (const auto& [note, decay] : c.notes)
            for (const auto& [semitones, level] : partials)
                if (note + semitones < Analysis::noteCount)
                    frame[note + semitones] += FrameFill(Analysis::octaveOf(note + semitones), t) * level *
                                               std::exp(-t / decay);
        // The bass's twelfth as a low string shows it before its slow frame
        // has caught the fundamental: far above the chord's notes at first,
        // explained once the bass's frame is a quarter full.
        const double bassFill = FrameFill(Analysis::octaveOf(c.notes.front().first), t);
        frame[c.twelfth] += 5.0 * std::max(0.0, 1.0 - 4.0 * bassFill) * std::exp(-t / 1.5);
        spectrum.analyse(frame);
        estimator.update(spectrum);
        seen += " " + Label(estimator.current());
        if (t < 1.4) continue;
        ++after;
        named += Label(estimator.current()) == c.expected;
    }
    EXPECT_EQ(named, after) << c.expected << " for " << named << " of " << after << " frames:" << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Onsets, FillingFrames,
    ::testing::Values(
        FillingCase{"C/E", {{16, 0.8}, {28, 0.8}, {31, 0.8}, {36, 0.8}}, 47, "C:maj/3"},
        FillingCase{"Cmaj7/E", {{16, 0.8}, {28, 0.8}, {31, 0.8}, {35, 0.5}, {36, 0.8}}, 47, "C:maj7/3"},
        FillingCase{"Am/C", {{12, 0.8}, {24, 0.8}, {28, 0.8}, {33, 0.8}}, 43, "A:min/b3"},
        FillingCase{"Am7/C", {{12, 0.8}, {24, 0.8}, {28, 0.8}, {31, 0.5}, {33, 0.8}}, 43, "A:min7/b3"}));

TEST(ChordNames, HarteAndSymbols)
{
    struct Case {
        Chord chord;
        const char* harte;
        const char* symbol;
    };
    const Case cases[] = {
        {Chord{}, "N", "N.C."},
        {Chord{0, ChordQuality::Major, 0}, "C:maj", "C"},
        {Chord{0, ChordQuality::Major, 4}, "C:maj/3", "C/E"},
        {Chord{9, ChordQuality::Minor, 0}, "A:min/b3", "Am/C"},
        {Chord{7, ChordQuality::Dominant7, 5}, "G:7/b7", "G7/F"},
        {Chord{11, ChordQuality::HalfDiminished7, 11}, "B:hdim7", "Bm7b5"},
        {Chord{6, ChordQuality::Diminished7, 6}, "F#:dim7", "F#dim7"},
        {Chord{2, ChordQuality::Sus4, 9}, "D:sus4/5", "Dsus4/A"},
        // A bass outside the chord is left out of the name.
        {Chord{0, ChordQuality::Major, 2}, "C:maj", "C"},
    };
    for (const Case& c : cases) {
        char text[32];
        Analysis::harteLabel(c.chord, text, sizeof text);
        EXPECT_STREQ(text, c.harte);
        Analysis::chordSymbol(c.chord, text, sizeof text);
        EXPECT_STREQ(text, c.symbol);
    }
    char key[16];
    Analysis::keyName(6, 0, key, sizeof key);
    EXPECT_STREQ(key, "F# major");
    Analysis::keyName(9, 1, key, sizeof key);
    EXPECT_STREQ(key, "A minor");
    char note[8];
    Analysis::noteName(45, note, sizeof note);
    EXPECT_STREQ(note, "A4");
    Analysis::noteName(0, note, sizeof note);
    EXPECT_STREQ(note, "C1");
}

} // namespace
