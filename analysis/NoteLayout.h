#pragma once
// How the estimators number notes. The analyser's 108 bins come as nine
// octaves of twelve semitones, octave 0 the highest (C9..B9) and octave 8 the
// lowest (C1..B1); the estimators work on one line of notes from the lowest
// up: note n = 12 (8 - octave) + bin, so note 0 is C1, note 45 is A4 and
// note 107 is B9. Pitch class = note mod 12, 0 = C.

namespace Analysis {

inline constexpr int octaveCount = 9;
inline constexpr int binsPerOctave = 12;
inline constexpr int noteCount = octaveCount * binsPerOctave;
inline constexpr int pitchClassCount = 12;
// Note index of A4, the reference note.
inline constexpr int referenceNote = 45;

constexpr int noteOf(int octave, int bin) noexcept { return binsPerOctave * (octaveCount - 1 - octave) + bin; }
constexpr int octaveOf(int note) noexcept { return octaveCount - 1 - note / binsPerOctave; }
constexpr int binOf(int note) noexcept { return note % binsPerOctave; }

// The estimators' input, once per 20 ms job: each note's linear magnitude,
// from bins centred inputOffsetCents away from the notes at the tuning in
// force (on the notes as the input is tuned, so that a detuned input's notes
// do not fall between two bins), and its measured deviation in cents from
// the equal-tempered note of the same number at the tuning in force (NaN
// where it was not measured; beyond a quarter tone either way when the
// input lies about a quarter tone off), both in note order. nominalCycles: each semitone's
// equal-tempered frequency at the tuning in force over its octave's rate
// (the same in every octave), 0 when unknown.
// centsLevels: the magnitude of the bin that measured each deviation, the
// best placed of the bins at the input's tuning and those a quarter tone
// above them (0 where cents is NaN).
struct NoteFrame {
    double magnitudes[noteCount] = {};
    double cents[noteCount] = {};
    double centsLevels[noteCount] = {};
    double nominalCycles[binsPerOctave] = {};
    double inputOffsetCents = 0.0;
};

} // namespace Analysis
