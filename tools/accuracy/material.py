"""Test material with known answers: held chords, and short pieces in a key."""

import itertools
import random

from smf import Song

PITCH_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]

# Harte quality -> intervals above the root, and the Harte degree names.
QUALITIES = {
    "maj": ([0, 4, 7], ["1", "3", "5"]),
    "min": ([0, 3, 7], ["1", "b3", "5"]),
    "dim": ([0, 3, 6], ["1", "b3", "b5"]),
    "aug": ([0, 4, 8], ["1", "3", "#5"]),
    "sus2": ([0, 2, 7], ["1", "2", "5"]),
    "sus4": ([0, 5, 7], ["1", "4", "5"]),
    "7": ([0, 4, 7, 10], ["1", "3", "5", "b7"]),
    "maj7": ([0, 4, 7, 11], ["1", "3", "5", "7"]),
    "min7": ([0, 3, 7, 10], ["1", "b3", "5", "b7"]),
    "hdim7": ([0, 3, 6, 10], ["1", "b3", "b5", "b7"]),
    "dim7": ([0, 3, 6, 9], ["1", "b3", "b5", "bb7"]),
}

# General MIDI programs (0-based).
CHORD_INSTRUMENTS = {"piano": 0, "organ": 16, "strings": 48, "guitar": 24}

# Key pieces: (melody, chords, bass) programs.
ARRANGEMENTS = {
    "piano": (0, 0, 0),
    "ensemble": (73, 48, 32),  # flute, string ensemble, acoustic bass
    "band": (71, 24, 33),  # clarinet, nylon guitar, electric bass
}

CHORD_HOLD = 2.0
CHORD_GAP = 0.5


def chord_notes(root, quality, inversion, bass_octave=False):
    """Close voicing with the bass in C3..B3, with bass_octave doubled an octave below."""
    intervals = QUALITIES[quality][0]
    pcs = [(root + i) % 12 for i in intervals]
    pcs = pcs[inversion:] + pcs[:inversion]
    keys = [48 + pcs[0]]
    for pc in pcs[1:]:
        key = keys[-1] + (pc - keys[-1]) % 12
        keys.append(key)
    return [keys[0] - 12] + keys if bass_octave else keys


VOICINGS = {"close": False, "bass octave": True}


def harte(root, quality, inversion=0):
    label = PITCH_NAMES[root] + ":" + quality
    if inversion:
        label += "/" + QUALITIES[quality][1][inversion]
    return label


def chord_sets(roots):
    """One file per voicing, instrument and quality: every root and inversion, held."""
    items = []
    for (voicing, bass_octave), (instrument, program) in itertools.product(VOICINGS.items(),
                                                                            CHORD_INSTRUMENTS.items()):
        for quality, (intervals, _) in QUALITIES.items():
            inversions = 3 if len(intervals) == 3 else 2
            song = Song()
            song.program(0, program)
            chords = []
            t = 0.5
            for root in roots:
                for inversion in range(inversions):
                    for key in chord_notes(root, quality, inversion, bass_octave):
                        song.note(0, key, t, t + CHORD_HOLD, 85)
                    chords.append({"start": t, "end": t + CHORD_HOLD, "root": root,
                                   "quality": quality, "inversion": inversion,
                                   "label": harte(root, quality, inversion)})
                    t += CHORD_HOLD + CHORD_GAP
            items.append({"name": f"chords-{voicing.replace(' ', '-')}-{instrument}-{quality}",
                          "kind": "chords", "voicing": voicing, "instrument": instrument,
                          "song": song, "chords": chords,
                          "length": t + 1.0})
    return items


MAJOR_SCALE = [0, 2, 4, 5, 7, 9, 11]
MINOR_SCALE = [0, 2, 3, 5, 7, 8, 10]
# Roman numeral -> (root above the tonic, quality).
DEGREES = {
    "I": (0, "maj"), "ii": (2, "min"), "iii": (4, "min"), "IV": (5, "maj"),
    "V": (7, "maj"), "V7": (7, "7"), "vi": (9, "min"),
    "i": (0, "min"), "ii°": (2, "dim"), "III": (3, "maj"), "iv": (5, "min"),
    "VI": (8, "maj"), "VII": (10, "maj"),
}
PROGRESSIONS = {
    "major": {"I-IV-V-I": "I IV V I I IV V7 I", "ii-V-I": "ii V7 I vi ii V7 I I"},
    "minor": {"i-iv-V-i": "i iv V i i iv V7 i", "i-VI-ii°-V": "i VI ii° V i iv V7 i"},
}
BAR = 2.0  # 4/4 at 120 bpm


def _nearest(candidates, previous, rng):
    ranked = sorted(candidates, key=lambda k: abs(k - previous))
    return rng.choice(ranked[:2])


def key_piece(tonic, mode, progression, arrangement, cents=0.0, seed=0):
    """Eight bars: bass, chords and a melody of quarter notes; the last bar holds the tonic."""
    rng = random.Random(seed)
    melody_program, chord_program, bass_program = ARRANGEMENTS[arrangement]
    song = Song()
    for channel, program in enumerate((melody_program, chord_program, bass_program)):
        song.program(channel, program)
        if cents:
            song.detune(channel, cents)
    scale = MAJOR_SCALE if mode == "major" else MINOR_SCALE
    previous = 72 + tonic
    t = 0.5
    numerals = PROGRESSIONS[mode][progression].split()
    chords = []
    for bar, numeral in enumerate(numerals):
        step, quality = DEGREES[numeral]
        root = (tonic + step) % 12
        chords.append({"start": t, "end": t + BAR, "root": root, "quality": quality, "inversion": 0,
                       "label": harte(root, quality)})
        pcs = [(root + i) % 12 for i in QUALITIES[quality][0]]
        song.note(2, 36 + (root - 36) % 12, t, t + BAR, 80)
        for pc in pcs:
            song.note(1, 55 + (pc - 55) % 12, t, t + BAR, 64)
        # Over the dominant a minor melody takes the leading note.
        bar_scale = [(tonic + d) % 12 for d in scale]
        if mode == "minor" and numeral.startswith("V"):
            bar_scale = [(tonic + (11 if d == 10 else d)) % 12 for d in scale]
        melody_range = range(67, 86)
        chord_keys = [k for k in melody_range if k % 12 in pcs]
        scale_keys = [k for k in melody_range if k % 12 in bar_scale]
        if bar == len(numerals) - 1:
            tonic_keys = [k for k in melody_range if k % 12 == tonic]
            previous = min(tonic_keys, key=lambda k: abs(k - previous))
            song.note(0, previous, t, t + BAR, 95)
        else:
            for beat in range(4):
                if beat % 2 == 0:
                    previous = _nearest(chord_keys, previous, rng)
                else:
                    neighbours = [k for k in scale_keys if 0 < abs(k - previous) <= 2]
                    previous = rng.choice(neighbours or chord_keys)
                song.note(0, previous, t + beat * 0.5, t + beat * 0.5 + 0.48, 95)
        t += BAR
    return song, chords, t + 1.5


def key_pieces(arrangements):
    items = []
    for mode in ("major", "minor"):
        for tonic in range(12):
            for p, progression in enumerate(PROGRESSIONS[mode]):
                for arrangement in arrangements:
                    song, chords, length = key_piece(tonic, mode, progression, arrangement,
                                                     seed=tonic * 7 + p)
                    items.append({"name": f"key-{PITCH_NAMES[tonic]}-{mode}-{p}-{arrangement}",
                                  "kind": "key", "tonic": tonic, "mode": mode,
                                  "progression": progression, "arrangement": arrangement,
                                  "song": song, "chords": chords, "length": length, "cents": 0.0})
    return items


def detuned_pieces(detunings):
    """Each detuning on 12 pieces: all tonics, alternating modes and arrangements."""
    items = []
    arrangements = list(ARRANGEMENTS)
    for d, cents in enumerate(detunings):
        for tonic in range(12):
            mode = ("major", "minor")[(tonic + d) % 2]
            progression = list(PROGRESSIONS[mode])[tonic // 2 % 2]
            arrangement = arrangements[(tonic + d) % len(arrangements)]
            song, chords, length = key_piece(tonic, mode, progression, arrangement, cents,
                                             seed=100 + d * 12 + tonic)
            items.append({"name": f"tuning-{cents:+g}-{PITCH_NAMES[tonic]}-{mode}-{arrangement}",
                          "kind": "tuning", "tonic": tonic, "mode": mode,
                          "progression": progression, "arrangement": arrangement,
                          "song": song, "chords": chords, "length": length, "cents": cents})
    return items
