#pragma once
// Names of notes, chords and keys, as the editor, the renderer's table,
// its lab file and its report write them. Allocation-free: every function
// writes into a caller's buffer, NUL-terminated and cut to its size.

#include <cstddef>

namespace Analysis {

// In the order the estimate packet numbers them.
enum class ChordQuality : int {
    Major = 0, Minor, Diminished, Augmented, Sus2, Sus4,
    Dominant7, Major7, Minor7, HalfDiminished7, Diminished7,
};
inline constexpr int chordQualityCount = 11;

// The pitch classes of a quality as semitones above the root, and how many.
struct ChordShape {
    int count;
    int intervals[4];
};
ChordShape chordShape(ChordQuality quality) noexcept;

// "C", "C#", ... "B" (sharp spelling); "" outside 0..11.
const char* pitchClassName(int pitchClass) noexcept;

// A chord, or no chord when root < 0.
struct Chord {
    int root = -1;
    ChordQuality quality = ChordQuality::Major;
    int bass = -1;  // pitch class of the lowest note; the root when unknown
    bool none() const noexcept { return root < 0; }
    bool operator==(const Chord&) const = default;
};

// Harte syntax, as MIREX lab files and mir_eval read it: "C:maj", "A:min",
// "G:7", "C:maj/3", "B:hdim7/b7", "N" for no chord.
void harteLabel(const Chord& chord, char* out, std::size_t size) noexcept;
// The musician's short form: "C", "Am", "G7", "Cmaj7", "Bm7b5", "C/E",
// "N.C." for no chord.
void chordSymbol(const Chord& chord, char* out, std::size_t size) noexcept;

// "A minor", "F# major"; "" when tonic < 0. mode 0 major, 1 minor.
void keyName(int tonic, int mode, char* out, std::size_t size) noexcept;

// "A4", "C#1": the note of the line C1..B9 (note 0 = C1).
void noteName(int note, char* out, std::size_t size) noexcept;

} // namespace Analysis
