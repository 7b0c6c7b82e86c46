#!/usr/bin/env python3
"""Accuracy of the musical estimates on instrument audio rendered with
FluidSynth and a General MIDI sound font (Debian: fluidsynth,
fluid-soundfont-gm). Measurement tooling only: nothing in the build or the
tests needs it.

    python3 bench/accuracy/measure_accuracy.py BUILD_DIR [WORK_DIR]

Renders chords of every quality in root position and first inversion on
several instruments, cadences in all 24 keys, and detuned pieces; runs
spectrine-render --lab/--report on each and prints the scores.
"""
import json
import os
import struct
import subprocess
import sys

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
TICKS = 480  # per quarter note; 120 bpm: 960 ticks a second

QUALITIES = {  # Harte name: intervals
    "maj": [0, 4, 7], "min": [0, 3, 7], "dim": [0, 3, 6], "aug": [0, 4, 8],
    "sus2": [0, 2, 7], "sus4": [0, 5, 7], "7": [0, 4, 7, 10], "maj7": [0, 4, 7, 11],
    "min7": [0, 3, 7, 10], "hdim7": [0, 3, 6, 10], "dim7": [0, 3, 6, 9],
}
# Inversions whose notes are another chord's root position are left out.
SYMMETRIC = {"aug", "dim7", "sus2", "sus4"}
FIRST_DEGREE = {"maj": "3", "min": "b3", "dim": "b3", "7": "3", "maj7": "3", "min7": "b3", "hdim7": "b3"}
NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
INSTRUMENTS = {"piano": 0, "electric piano": 4, "organ": 19, "nylon guitar": 24, "strings": 48}


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_midi(path, program, events, bend_cents=0.0):
    """events: (seconds, 'on'|'off', note, velocity)."""
    track = bytearray()
    track += vlq(0) + bytes([0xC0, program])
    # Pitch-bend range of 2 semitones (the default), then the bend.
    bend = int(round(8192 + bend_cents / 200.0 * 8192))
    bend = max(0, min(16383, bend))
    track += vlq(0) + bytes([0xE0, bend & 0x7F, bend >> 7])
    last = 0
    for t, kind, note, vel in sorted(events, key=lambda e: (e[0], e[1] == "on")):
        tick = int(round(t * 960))
        track += vlq(tick - last) + bytes([0x90 if kind == "on" else 0x80, note, vel])
        last = tick
    track += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def render_audio(mid, wav):
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(RATE), "-F", wav, SOUND_FONT, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def analyse(build, wav, work):
    lab = os.path.join(work, "out.lab")
    report = os.path.join(work, "out.json")
    subprocess.run([os.path.join(build, "tools", "spectrine-render"), wav, "-q", "-o", os.path.join(work, "out.png"),
                    "--lab", lab, "--report", report], check=True)
    segments = []
    with open(lab) as f:
        for line in f:
            s, e, label = line.split()
            segments.append((float(s), float(e), label))
    with open(report) as f:
        return segments, json.load(f)


def label_during(segments, start, end):
    """The label covering most of start..end."""
    share = {}
    for s, e, label in segments:
        overlap = min(e, end) - max(s, start)
        if overlap > 0:
            share[label] = share.get(label, 0.0) + overlap
    return max(share, key=share.get) if share else "N"


def chords(build, work):
    roots = [0, 3, 6, 9]
    results = {}  # (quality, inversion) -> [right root+quality, right with bass, total]
    for instrument, program in INSTRUMENTS.items():
        events, expected, t = [], [], 0.5
        for quality, intervals in QUALITIES.items():
            for inversion in (0, 1):
                if inversion and quality in SYMMETRIC:
                    continue
                for root in roots:
                    notes = [48 + root + i for i in intervals]  # from C3 up
                    if inversion:
                        notes[0] += 12
                    for n in notes:
                        events += [(t, "on", n, 90), (t + 2.0, "off", n, 0)]
                    expected.append((t, quality, inversion, root))
                    t += 2.6
        mid, wav = os.path.join(work, "chords.mid"), os.path.join(work, "chords.wav")
        write_midi(mid, program, events)
        render_audio(mid, wav)
        segments, _ = analyse(build, wav, work)
        for start, quality, inversion, root in expected:
            got = label_during(segments, start + 0.3, start + 2.0)
            want = NAMES[root] + ":" + quality
            full = want + ("/" + FIRST_DEGREE[quality] if inversion else "")
            r = results.setdefault((quality, inversion), [0, 0, 0])
            r[0] += got.split("/")[0] == want
            r[1] += got == full
            r[2] += 1
    return results


def cadence(tonic, minor):
    if minor:
        degrees = [[0, 3, 7], [5, 8, 12], [7, 11, 14, 17], [0, 3, 7], [8, 12, 15], [2, 5, 8], [7, 11, 14], [0, 3, 7]]
    else:
        degrees = [[0, 4, 7], [5, 9, 12], [7, 11, 14, 17], [0, 4, 7], [9, 12, 16], [2, 5, 9], [7, 11, 14], [0, 4, 7]]
    return [[48 + tonic + i for i in d] for d in degrees]


def keys(build, work, bend_cents=0.0, instruments=("piano", "strings")):
    scores = {"major": [0, 0], "minor": [0, 0]}
    tunings = []
    for instrument in instruments:
        for minor in (False, True):
            for tonic in range(12):
                events, t = [], 0.2
                for repeat in range(2):
                    for chord in cadence(tonic, minor):
                        bass = chord[0] - 12
                        for n in chord + [bass]:
                            events += [(t, "on", n, 85), (t + 0.95, "off", n, 0)]
                        t += 1.0
                mid, wav = os.path.join(work, "key.mid"), os.path.join(work, "key.wav")
                write_midi(mid, INSTRUMENTS[instrument], events, bend_cents)
                render_audio(mid, wav)
                _, report = analyse(build, wav, work)
                want = NAMES[tonic] + (" minor" if minor else " major")
                mode = "minor" if minor else "major"
                scores[mode][0] += report["key"] == want
                scores[mode][1] += 1
                if report["tuning_hz"]:
                    tunings.append(1200 * __import__("math").log2(report["tuning_hz"] / (440 * 2 ** (bend_cents / 1200))))
    return scores, tunings


def main():
    build = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "accuracy")
    os.makedirs(work, exist_ok=True)
    results = chords(build, work)
    print("chords (5 instruments x 4 roots): root and quality right / with inversion right")
    for (quality, inversion), (rq, full, total) in sorted(results.items(), key=lambda x: (x[0][1], x[0][0])):
        print(f"  {quality:6s} {'first inversion' if inversion else 'root position  '}  {rq}/{total}  {full}/{total}")
    for inversion in (0, 1):
        rq = sum(v[0] for k, v in results.items() if k[1] == inversion)
        full = sum(v[1] for k, v in results.items() if k[1] == inversion)
        total = sum(v[2] for k, v in results.items() if k[1] == inversion)
        print(f"  all {'first inversion' if inversion else 'root position'}: {rq}/{total} = {100*rq/total:.1f} %, with bass {full}/{total}")
    scores, _ = keys(build, work)
    for mode, (right, total) in scores.items():
        print(f"key, {mode}: {right}/{total} = {100*right/total:.1f} %")
    errors = []
    for bend in (-45, -30, -15, 10, 25, 40):
        _, tunings = keys(build, work, bend, instruments=("piano",))
        errors += tunings
        print(f"tuning, piano detuned by {bend:+d} ct: |error| <= 3 ct in {sum(abs(e) <= 3 for e in tunings)}"
              f"/{len(tunings)}, median error {sorted(tunings)[len(tunings)//2]:+.2f} ct")
    within = sum(abs(e) <= 3 for e in errors)
    print(f"tuning, {len(errors)} pieces detuned by -45..+40 cents: |error| <= 3 ct in {within}/{len(errors)}, "
          f"median |error| {sorted(abs(e) for e in errors)[len(errors)//2]:.2f} ct, largest {max(abs(e) for e in errors):.2f} ct")


if __name__ == "__main__":
    main()
