/*
 * Turns chord, key and note numbers into text by table lookup and bounded formatting. One table
 * row per chord quality holds both spellings, the intervals and the degree names, so labels and
 * chord shapes cannot disagree. Both chord writers ask the same helper whether the bass deserves a
 * slash, then differ in what follows it: a degree in one, a pitch name in the other. The code
 * keeps no mutable state, so calls may come in any order.
 */
#include "analysis/MusicalNames.h"

#include <cstdio>

namespace Analysis {

namespace {

const char* const pitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct QualityNames {
    const char* harte;
    const char* symbol;
    ChordShape shape;
    // Harte degree names of the shape's intervals, for slash chords.
    const char* degrees[4];
};

// Indexed by the value of ChordQuality, so the rows must keep the enum's order. Triads leave the
// fourth degree null; shape.count keeps readers away from it.
const QualityNames qualities[chordQualityCount] = {
    {"maj", "", {3, {0, 4, 7}}, {"1", "3", "5"}},
    {"min", "m", {3, {0, 3, 7}}, {"1", "b3", "5"}},
    {"dim", "dim", {3, {0, 3, 6}}, {"1", "b3", "b5"}},
    {"aug", "aug", {3, {0, 4, 8}}, {"1", "3", "#5"}},
    {"sus2", "sus2", {3, {0, 2, 7}}, {"1", "2", "5"}},
    {"sus4", "sus4", {3, {0, 5, 7}}, {"1", "4", "5"}},
    {"7", "7", {4, {0, 4, 7, 10}}, {"1", "3", "5", "b7"}},
    {"maj7", "maj7", {4, {0, 4, 7, 11}}, {"1", "3", "5", "7"}},
    {"min7", "m7", {4, {0, 3, 7, 10}}, {"1", "b3", "5", "b7"}},
    {"hdim7", "m7b5", {4, {0, 3, 6, 10}}, {"1", "b3", "b5", "b7"}},
    {"dim7", "dim7", {4, {0, 3, 6, 9}}, {"1", "b3", "b5", "bb7"}},
};

const QualityNames& namesOf(ChordQuality q) noexcept {
    const int i = static_cast<int>(q);
    // A value outside the enum falls back to the major row.
    return qualities[i >= 0 && i < chordQualityCount ? i : 0];
}

// The degree name of the bass within the chord, or nullptr when the bass is
// the root or no chord tone.
const char* bassDegree(const Chord& chord) noexcept {
    if (chord.bass < 0 || chord.bass == chord.root) return nullptr;
    const QualityNames& q = namesOf(chord.quality);
    // The second addition keeps the interval in 0..11 when the bass number is below the root's: A
    // minor over C gives 0 - 9 = -9, then 3, which is "b3".
    const int interval = ((chord.bass - chord.root) % 12 + 12) % 12;
    for (int i = 1; i < q.shape.count; ++i)
        if (q.shape.intervals[i] == interval) return q.degrees[i];
    return nullptr;
}

// Each format must consume exactly three strings; callers pad with "".
void put(char* out, std::size_t size, const char* format, const char* a, const char* b, const char* c) noexcept {
    if (size == 0) return;
    std::snprintf(out, size, format, a, b, c);
}

} // namespace

ChordShape chordShape(ChordQuality quality) noexcept { return namesOf(quality).shape; }

const char* pitchClassName(int pitchClass) noexcept {
    return pitchClass >= 0 && pitchClass < 12 ? pitchNames[pitchClass] : "";
}

void harteLabel(const Chord& chord, char* out, std::size_t size) noexcept {
    if (chord.none()) {
        put(out, size, "%s%s%s", "N", "", "");
        return;
    }
    const char* degree = bassDegree(chord);
    put(out, size, degree ? "%s:%s/%s" : "%s:%s%s", pitchClassName(chord.root), namesOf(chord.quality).harte,
        degree ? degree : "");
}

void chordSymbol(const Chord& chord, char* out, std::size_t size) noexcept {
    if (chord.none()) {
        put(out, size, "%s%s%s", "N.C.", "", "");
        return;
    }
    // A bass outside the chord is dropped from the symbol.
    const bool slash = bassDegree(chord) != nullptr;
    put(out, size, slash ? "%s%s/%s" : "%s%s%s", pitchClassName(chord.root), namesOf(chord.quality).symbol,
        slash ? pitchClassName(chord.bass) : "");
}

void keyName(int tonic, int mode, char* out, std::size_t size) noexcept {
    if (tonic < 0 || tonic > 11) {
        put(out, size, "%s%s%s", "", "", "");
        return;
    }
    put(out, size, "%s %s%s", pitchClassName(tonic), mode == 1 ? "minor" : "major", "");
}

void noteName(int note, char* out, std::size_t size) noexcept {
    if (size == 0) return;
    if (note < 0 || note > 107) {
        out[0] = '\0';
        return;
    }
    // Note 45 gives 45 % 12 = 9 and 45 / 12 + 1 = 4, so "A4".
    std::snprintf(out, size, "%s%d", pitchNames[note % 12], note / 12 + 1);
}

} // namespace Analysis
