#!/usr/bin/env python3
"""Measures spectrine-render's chord, key and tuning estimates on instrument
audio rendered with FluidSynth from material whose answers are known."""

import argparse
import collections
import json
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import material
import soundfont

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
# A second font that no estimate is tuned against: other samples, other
# instruments' own tuning errors (see README.md).
HELD_OUT_FONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
DETUNINGS = [0, 5, -5, 15, -15, 30, -30, 50, -50]
ONSET_ALLOWANCE = 0.15  # a new chord may take this long to be named


def have_numpy():
    try:
        import numpy  # noqa: F401
    except ImportError:
        return False
    return True


def ensure_packages(font):
    if shutil.which("fluidsynth") and os.path.exists(font) and have_numpy():
        return
    with open(os.path.join(HERE, "packages.txt")) as f:
        packages = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    print("installing", " ".join(packages), flush=True)
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *packages], check=True)
    if not have_numpy():
        sys.exit(f"numpy is not importable by {sys.executable}: run the tool with Debian's /usr/bin/python3")
    if not os.path.exists(font):
        sys.exit(f"no sound font at {font}")


def font_work_folder(work, font):
    """Each font's audio and reports in a folder of the font's own name, kept apart."""
    name = os.path.splitext(os.path.basename(os.path.realpath(font)))[0]
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    # Work folders from before there was a choice of font hold FluidR3 renders
    # at the top level: move them in rather than render 1.8 GB again.
    if name == os.path.splitext(os.path.basename(SOUND_FONT))[0]:
        for entry in os.listdir(work):
            if entry.endswith((".mid", ".wav", ".json", ".lab")) or entry == "renderer.stamp":
                os.replace(os.path.join(work, entry), os.path.join(folder, entry))
    # Audio made from another file of that name is rendered again.
    info = os.stat(font)
    stamp = f"{os.path.realpath(font)} {info.st_size} {info.st_mtime_ns}\n"
    stamp_path = os.path.join(folder, "font.stamp")
    if os.path.exists(stamp_path) and open(stamp_path).read() == stamp:
        return folder
    if os.path.exists(stamp_path):
        for entry in os.listdir(folder):
            if entry.endswith((".mid", ".wav", ".json", ".lab")):
                os.remove(os.path.join(folder, entry))
    with open(stamp_path, "w") as f:
        f.write(stamp)
    return folder


def map_programmes(items, font, available):
    """Points every programme change of the material at a preset the font has;
    returns a line for each programme played by another."""
    notes = []
    mapping = {}
    for item in items:
        events = item["song"].events
        for i, (at, order, message) in enumerate(events):
            if message[0] & 0xF0 != 0xC0:
                continue
            programme = message[1]
            if programme not in mapping:
                mapping[programme] = soundfont.substitute(programme, available)
                if mapping[programme] is None:
                    sys.exit(f"{font} has no melodic presets")
                if mapping[programme] != programme:
                    notes.append(f"programme {programme} is not in the font: played with "
                                 f"{mapping[programme]} \"{available[mapping[programme]]}\"")
            events[i] = (at, order, bytes([message[0], mapping[programme]]))
    return notes


def forget_reports_of_another_renderer(work, renderer):
    """The audio is kept between runs; the reports only while the renderer is the same build."""
    info = os.stat(renderer)
    stamp = f"{os.path.realpath(renderer)} {info.st_size} {info.st_mtime_ns}\n"
    stamp_path = os.path.join(work, "renderer.stamp")
    if os.path.exists(stamp_path) and open(stamp_path).read() == stamp:
        return
    for name in os.listdir(work):
        if name.endswith(".json"):
            os.remove(os.path.join(work, name))
    with open(stamp_path, "w") as f:
        f.write(stamp)


def render_and_analyse(item, work, renderer, font, tuning_hz=None):
    """The report on the item's audio; with tuning_hz, analysed with Tuning set to it."""
    base = os.path.join(work, item["name"])
    if not os.path.exists(base + ".wav"):
        song = item["song"]
        song.add(item["length"], [0xBF, 110, 0])  # an idle event keeps the tail
        song.write(base + ".mid")
        subprocess.run(["fluidsynth", "-n", "-i", "-q", "-C", "0", "-g", "0.5", "-r", "44100",
                        "-o", "synth.lock-memory=0", "-T", "wav", "-F", base + ".part.wav",
                        font, base + ".mid"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(base + ".part.wav", base + ".wav")
    report = base + (".tuned" if tuning_hz else "")
    if not os.path.exists(report + ".json"):
        options = ["--tuning", f"{tuning_hz:.3f}"] if tuning_hz else []
        subprocess.run([renderer, base + ".wav", "--quiet", "-o", report + ".png", "--lab", report + ".lab",
                        "--report", report + ".part.json", *options], check=True)
        os.remove(report + ".png")
        os.replace(report + ".part.json", report + ".json")
    with open(report + ".json") as f:
        return json.load(f)


# --- labels ---------------------------------------------------------------

LETTERS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
DEGREE_STEPS = {"1": 0, "2": 2, "3": 4, "4": 5, "5": 7, "6": 9, "7": 11, "9": 2, "11": 5, "13": 9}


def pitch_class(name):
    pc = LETTERS[name[0]]
    for accidental in name[1:]:
        pc += {"#": 1, "b": -1}[accidental]
    return pc % 12


def parse_chord(label):
    """(root, quality, bass pitch class) or None for no chord."""
    if label in ("N", "X"):
        return None
    root_name, _, rest = label.partition(":")
    quality, _, degree = rest.partition("/")
    root = pitch_class(root_name)
    bass = root
    if degree:
        digits = degree.lstrip("b#")
        shift = degree.count("#") - degree.count("b")
        bass = (root + DEGREE_STEPS[digits] + shift) % 12
    return root, quality or "maj", bass


def pitch_set(chord):
    root, quality, _ = chord
    return frozenset((root + i) % 12 for i in material.QUALITIES.get(quality, ([], []))[0])


def parse_key(text):
    if not text:
        return None
    tonic, mode = text.split()
    return pitch_class(tonic), mode


# --- scoring --------------------------------------------------------------

def score_chords(truth_chords, segments):
    scored = []
    for chord in truth_chords:
        bass = material.chord_notes(chord["root"], chord["quality"], chord["inversion"])[0] % 12
        truth = (chord["root"], chord["quality"], bass)
        lo, hi = chord["start"] + ONSET_ALLOWANCE, chord["end"]
        right = bass_right = notes_right = silent = 0.0
        misread = []  # (from, to, reading): s after the onset, what was read instead
        middle = None
        latency = math.inf
        for s in segments:
            overlap = min(hi, s["end"]) - max(lo, s["start"])
            estimate = parse_chord(s["label"])
            if s["start"] <= (chord["start"] + chord["end"]) / 2 < s["end"]:
                middle = s["label"]
            if overlap > 0 and estimate is None:
                silent += overlap
            if overlap > 0 and (estimate is None or estimate[:2] != truth[:2]):
                misread.append((max(lo, s["start"]) - chord["start"], min(hi, s["end"]) - chord["start"],
                                reading(chord["root"], s["label"])))
            if overlap <= 0 or estimate is None:
                continue
            if estimate[:2] == truth[:2]:
                right += overlap
                latency = min(latency, max(0.0, s["start"] - chord["start"]))
                if estimate[2] == truth[2]:
                    bass_right += overlap
            if pitch_set(estimate) == pitch_set(truth) and estimate[2] == truth[2]:
                notes_right += overlap
        span = hi - lo
        scored.append(dict(chord, right=right / span, bass_right=bass_right / span,
                           notes_right=notes_right / span, no_chord=silent / span, middle=middle or "N",
                           latency=latency, misread=misread))
    return scored


def sounds_as_another_root(chord):
    """Whether the chord's notes and bass are also another root's root position (C aug/E is E aug)."""
    notes = material.chord_notes(chord["root"], chord["quality"], chord["inversion"])
    truth = frozenset(n % 12 for n in notes)
    return any((root, quality) != (chord["root"], chord["quality"]) and root == notes[0] % 12
               and pitch_set((root, quality, root)) == truth
               for quality in material.QUALITIES for root in range(12))


def middle_right(chord):
    estimate = parse_chord(chord["middle"])
    return estimate is not None and estimate[:2] == (chord["root"], chord["quality"])


def percent(values):
    values = list(values)
    return f"{100.0 * sum(values) / len(values):5.1f}" if values else "    -"


def latency_columns(chords):
    """The share named right within the onset allowance, and the median time to that."""
    times = sorted(c["latency"] for c in chords)
    if not times:
        return "    -", "     -"
    median = statistics.median(times)
    return (percent(t <= ONSET_ALLOWANCE for t in times),
            f"{1000 * median:6.0f}" if median != math.inf else " never")


def reading(root, label):
    """How a label reads a chord of the given root: "N", "maj7 (root right)", "min on root +4"."""
    estimate = parse_chord(label)
    if estimate is None:
        return "N"
    offset = (estimate[0] - root) % 12
    return f"{estimate[1]} on root +{offset}" if offset else f"{estimate[1]} (root right)"


def describe_error(chord):
    """How a wrongly read chord was read, relative to the true root."""
    return reading(chord["root"], chord["middle"])


def key_error(truth, estimate):
    if estimate is None:
        return "none"
    (t, m), (e, n) = truth, estimate
    if (t, m) == (e, n):
        return "exact"
    if m != n and e == t:
        return "parallel"
    if m == "major" and n == "minor" and e == (t + 9) % 12 or m == "minor" and n == "major" and e == (t + 3) % 12:
        return "relative"
    if m == n and e == (t + 7) % 12:
        return "dominant"
    if m == n and e == (t + 5) % 12:
        return "subdominant"
    return "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--renderer", default=os.path.join(REPO, "build", "tools", "spectrine-render"))
    parser.add_argument("--work", default=os.path.join(REPO, "build", "accuracy"),
                        help="material, labels, reports and results (default build/accuracy)")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--roots", default="0,2,3,5,6,8,9,11",
                        help="pitch classes of the held chords' roots (0 = C)")
    parser.add_argument("--fresh", action="store_true", help="render the audio again as well")
    parser.add_argument("--font", default=SOUND_FONT,
                        help=f"the sound font to render with (default {SOUND_FONT}; "
                             f"the held-out one is {HELD_OUT_FONT})")
    args = parser.parse_args()

    ensure_packages(args.font)
    global reference
    import reference  # needs numpy, installed above
    try:
        available = soundfont.melodic_presets(args.font)
    except (OSError, ValueError, struct.error) as error:
        sys.exit(f"cannot read the sound font: {error}")
    if not os.access(args.renderer, os.X_OK):
        sys.exit(f"no renderer at {args.renderer}: build the spectrine-render target first")
    os.makedirs(args.work, exist_ok=True)
    work = font_work_folder(args.work, args.font)
    if args.fresh:
        shutil.rmtree(work)
        work = font_work_folder(args.work, args.font)
    forget_reports_of_another_renderer(work, args.renderer)

    roots = [int(r) for r in args.roots.split(",")]
    items = (material.chord_sets(roots) + material.key_pieces(list(material.ARRANGEMENTS))
             + material.detuned_pieces(DETUNINGS))
    substitutes = map_programmes(items, args.font, available)
    began = time.time()
    with ThreadPoolExecutor(args.jobs) as pool:
        reports = list(pool.map(lambda item: render_and_analyse(item, work, args.renderer, args.font), items))
        detuned_items = [item for item in items if item["kind"] == "tuning"]
        tuned_reports = list(pool.map(lambda item: render_and_analyse(
            item, work, args.renderer, args.font, 440.0 * 2.0 ** (item["cents"] / 1200.0)), detuned_items))
    print(f"{len(items)} files in {time.time() - began:.0f} s", file=sys.stderr)

    lines = []
    out = lines.append
    revision = subprocess.run(["git", "-C", REPO, "describe", "--always", "--dirty"],
                              capture_output=True, text=True).stdout.strip()
    font_name = os.path.basename(os.path.realpath(args.font))
    held_out = " (held out)" if font_name == os.path.basename(HELD_OUT_FONT) else ""
    out(f"Spectrine accuracy on FluidSynth renderings with the sound font {font_name}{held_out}, "
        f"revision {revision}, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    for note in substitutes or ["every programme the material uses is in the font"]:
        out(f"  {note}")

    # Chords: share of each held chord's time (after the first 150 ms) read right.
    chords = []
    for item, report in zip(items, reports):
        if item["kind"] == "chords":
            for c in score_chords(item["chords"], report["chords"]):
                chords.append(dict(c, instrument=item["instrument"], voicing=item["voicing"]))
    out("")
    out(f"CHORDS: root and quality right, % of held time ({len(chords)} chords of "
        f"{material.CHORD_HOLD:g} s, roots {args.roots}, the first {ONSET_ALLOWANCE * 1000:.0f} ms not scored)")
    out(f"{'quality':8} {'root pos':>8} {'1st inv':>8} {'2nd inv':>8} {'all':>6} {'middle':>6} {'+bass':>6} {'notes':>6}")
    for quality in material.QUALITIES:
        of = [c for c in chords if c["quality"] == quality]
        row = [percent(c["right"] for c in of if c["inversion"] == i) for i in range(3)]
        out(f"{quality:8} {row[0]:>8} {row[1]:>8} {row[2]:>8} {percent(c['right'] for c in of):>6} "
            f"{percent(middle_right(c) for c in of):>6} "
            f"{percent(c['bass_right'] for c in of):>6} {percent(c['notes_right'] for c in of):>6}")
    out("  (middle: the label at the middle of each chord right; +bass: the slash bass right as well;")
    out("   notes: same pitch classes and bass, which is all the sound tells of aug, dim7 and sus2/sus4,")
    out("   whose inversions are other roots' root positions)")
    triads = [c for c in chords if len(material.QUALITIES[c["quality"]][0]) == 3]
    sevenths = [c for c in chords if len(material.QUALITIES[c["quality"]][0]) == 4]
    for name, group in (("triads", triads), ("sevenths", sevenths)):
        out(f"{name:8} " + " ".join(f"{percent(c['right'] for c in group if c['inversion'] == i):>8}"
                                    for i in range(3))
            + f" {percent(c['right'] for c in group):>6}")
    target = [c for c in chords if c["inversion"] < 2]
    out(f"triads and sevenths, root position and 1st inversion: {percent(c['right'] for c in target).strip()} %"
        f" of held time, {percent(middle_right(c) for c in target).strip()} % by the middle label, "
        f"{percent(c['notes_right'] for c in target).strip()} % by notes")
    named = sorted(c["latency"] for c in chords)
    out(f"time from onset to the first right label: median {1000 * statistics.median(named):.0f} ms, "
        f"within 150 ms {percent(l <= 0.15 for l in named).strip()} %, "
        f"never right {percent(l == math.inf for l in named).strip()} %")
    out("")
    out(f"{'voicing':10} {'root pos':>8} {'1st inv':>8} {'2nd inv':>8} {'all':>6} {'middle':>6} {'notes':>6} {'N':>6}"
        f" {'<=150':>6} {'median':>6}")
    for voicing in material.VOICINGS:
        of = [c for c in chords if c["voicing"] == voicing]
        out(f"{voicing:10} " + " ".join(f"{percent(c['right'] for c in of if c['inversion'] == i):>8}"
                                        for i in range(3)) + f" {percent(c['right'] for c in of):>6}"
            f" {percent(middle_right(c) for c in of):>6} {percent(c['notes_right'] for c in of):>6}"
            f" {percent(c['no_chord'] for c in of):>6} {' '.join(latency_columns(of))}")
    out(f"{'instrument':10} {'root pos':>8} {'1st inv':>8} {'2nd inv':>8} {'all':>6} {'middle':>6} {'notes':>6} {'N':>6}"
        f" {'<=150':>6} {'median':>6}")
    for instrument in material.CHORD_INSTRUMENTS:
        of = [c for c in chords if c["instrument"] == instrument]
        out(f"{instrument:10} " + " ".join(f"{percent(c['right'] for c in of if c['inversion'] == i):>8}"
                                           for i in range(3)) + f" {percent(c['right'] for c in of):>6}"
            f" {percent(middle_right(c) for c in of):>6} {percent(c['notes_right'] for c in of):>6}"
            f" {percent(c['no_chord'] for c in of):>6} {' '.join(latency_columns(of))}")
    out("  (N: share of the held time labelled no chord; <=150 and median: the chords named right within")
    out("   150 ms of their onset, % and the median time to the first right label, ms)")
    out("")
    out("most frequent misreadings (label at the middle of the chord; count of chords):")
    errors = collections.Counter()
    for c in chords:
        if not middle_right(c):
            inv = ("root pos", "1st inv", "2nd inv")[c["inversion"]]
            errors[(c["quality"], inv, describe_error(c))] += 1
    for (quality, inv, how), n in errors.most_common(24):
        out(f"  {n:3}  {quality:6} {inv:8} read as {how}")

    # Where the misread held time of the triads and sevenths in root position
    # and first inversion lies: how long after the onset (a low note's frame
    # still filling, a plucked chord dying away) and what is read instead;
    # without the chords whose notes are another root's root position (C aug/E
    # is E aug), which no estimate can tell apart.
    slices = [(ONSET_ALLOWANCE, 0.5), (0.5, 1.0), (1.0, 1.5), (1.5, material.CHORD_HOLD)]
    told = [c for c in target if not sounds_as_another_root(c)]
    held = [0.0] * len(slices)
    wrong_in = [0.0] * len(slices)
    misread_time = collections.Counter()
    for c in told:
        for i, (lo, hi) in enumerate(slices):
            held[i] += max(0.0, min(hi, c["end"] - c["start"]) - lo)
            wrong_in[i] += sum(max(0.0, min(hi, b) - max(lo, a)) for a, b, _ in c["misread"])
        inv = ("root pos", "1st inv")[c["inversion"]]
        for a, b, how in c["misread"]:
            misread_time[(c["quality"], inv, how)] += b - a
    out("")
    out("misread held time of the triads and sevenths in root position and 1st inversion (not those whose")
    out("notes are another root's root position), by time after the onset:")
    out("  " + ", ".join(f"{lo:.2f}..{hi:.2f} s {percent([w / h]).strip()} %" if h else f"{lo:.2f}..{hi:.2f} s -"
                                  for (lo, hi), w, h in zip(slices, wrong_in, held)))
    out(f"their most misread held time (s, of {sum(wrong_in):.0f} s misread):")
    for (quality, inv, how), t in misread_time.most_common(16):
        out(f"  {t:5.1f}  {quality:6} {inv:8} read as {how}")

    # The same chord names where a melody plays over them.
    in_pieces = collections.defaultdict(list)
    changes = collections.defaultdict(list)
    for item, report in zip(items, reports):
        if item["kind"] == "key":
            scored = score_chords(item["chords"], report["chords"])
            in_pieces[item["arrangement"]] += scored
            # A change straight from another chord, without a gap: the
            # first chord follows silence, a repeated one is no change.
            changes[item["arrangement"]] += [c for before, c in zip(scored, scored[1:])
                                             if (before["root"], before["quality"]) != (c["root"], c["quality"])]
    out("")
    out("CHORDS IN THE KEY PIECES (root position under a melody with passing notes), root and quality right %")
    out(f"{'arrangement':12} {'n':>5} {'time':>6} {'middle':>6} {'N':>6} {'changes':>7} {'<=150':>6} {'median':>6}")
    for arrangement, scored in in_pieces.items():
        out(f"{arrangement:12} {len(scored):5} {percent(c['right'] for c in scored):>6} "
            f"{percent(middle_right(c) for c in scored):>6} {percent(c['no_chord'] for c in scored):>6} "
            f"{len(changes[arrangement]):7} {' '.join(latency_columns(changes[arrangement]))}")
    out("  (changes: the chords that follow another chord at once; <=150 and median as above)")

    # Keys of whole pieces.
    keys = []
    for item, report in zip(items, reports):
        if item["kind"] in ("key", "tuning"):
            verdict = key_error((item["tonic"], item["mode"]), parse_key(report["key"]))
            keys.append(dict(kind=item["kind"], mode=item["mode"], arrangement=item["arrangement"],
                             progression=item["progression"], verdict=verdict, cents=item["cents"], named=report["key"],
                             strength=report["key_strength"]))
    out("")
    out("KEYS of whole pieces (8 bars of 2 s, melody, chords and bass), exact key %")
    verdicts = ["exact", "relative", "parallel", "dominant", "subdominant", "other", "none"]
    out(f"{'pieces':26} {'n':>4} " + " ".join(f"{v:>8}" for v in verdicts))

    def key_row(name, group):
        counts = collections.Counter(k["verdict"] for k in group)
        out(f"{name:26} {len(group):4} " + " ".join(f"{100.0 * counts[v] / len(group):8.1f}" for v in verdicts))

    in_tune = [k for k in keys if k["kind"] == "key"]
    for mode in ("major", "minor"):
        key_row(f"{mode} (in tune)", [k for k in in_tune if k["mode"] == mode])
    key_row("all in tune", in_tune)
    for arrangement in material.ARRANGEMENTS:
        key_row(f"  {arrangement}", [k for k in in_tune if k["arrangement"] == arrangement])
    for mode in material.PROGRESSIONS:
        for progression in material.PROGRESSIONS[mode]:
            key_row(f"  {progression}", [k for k in in_tune if k["progression"] == progression])
    detuned = [k for k in keys if k["kind"] == "tuning" and k["cents"] != 0]
    key_row("detuned 5..50 ct", detuned)
    wrong = collections.Counter(k["named"] for k in keys if k["verdict"] != "exact")
    out("keys named when wrong: " + ", ".join(f"{name} {n}" for name, n in wrong.most_common(6)))

    # Tuning of the detuned pieces.
    out("")
    out("TUNING: error of tuning_hz against 440 Hz detuned by the pitch bend, cents")
    out(f"{'detuning':>9} {'n':>3} {'median':>7} {'worst':>7} {'in ±3':>6} {'conf':>6} {'key':>6} {'tuned':>6} {'error':>6}"
        f" {'own':>6} {'in ±3':>6} {'median':>7}")
    errors_by_detuning = collections.defaultdict(list)
    own_errors_by_detuning = collections.defaultdict(list)
    own_offsets = collections.defaultdict(list)
    confidence = collections.defaultdict(list)
    measured_notes, measured_bends = [], []
    tuning_errors = []  # (item, error) of the detuned pieces
    for item, report in zip(items, reports):
        if item["kind"] == "tuning":
            truth = 440.0 * 2.0 ** (item["cents"] / 1200.0)
            estimate = report["tuning_hz"]
            error = 1200.0 * math.log2(estimate / truth) if estimate else math.inf
            errors_by_detuning[item["cents"]].append(error)
            if item["cents"] != 0:
                tuning_errors.append((item, error))
            confidence[item["cents"]].append(report["tuning_confidence"])
            found = reference.measure(os.path.join(work, item["name"] + ".wav"), item["song"], item["cents"])
            measured_notes.append(found)
            measured_bends.append(item["cents"])
            own = reference.reference_hz(found)
            own_offsets[item["cents"]].append(1200.0 * math.log2(own / truth) if own else math.nan)
            own_errors_by_detuning[item["cents"]].append(
                1200.0 * math.log2(estimate / own) if estimate and own else math.inf)
    for cents in DETUNINGS:
        e = errors_by_detuning[cents]
        exact = [k["verdict"] == "exact" for k in keys if k["kind"] == "tuning" and k["cents"] == cents]
        tuned = [key_error((item["tonic"], item["mode"]), parse_key(report["key"])) == "exact"
                 for item, report in zip(detuned_items, tuned_reports) if item["cents"] == cents]
        tuned_error = [1200.0 * math.log2(report["tuning_hz"] / (440.0 * 2.0 ** (cents / 1200.0)))
                       for item, report in zip(detuned_items, tuned_reports)
                       if item["cents"] == cents and report["tuning_hz"]]
        out(f"{cents:+9g} {len(e):3} {statistics.median(e):+7.2f} {max(e, key=abs):+7.2f} "
            f"{percent(abs(x) <= 3.0 for x in e):>6} {statistics.median(confidence[cents]):6.2f} {percent(exact):>6} {percent(tuned):>6} {statistics.median(tuned_error):+6.2f}"
            f" {statistics.median(own_offsets[cents]):+6.2f} {percent(abs(x) <= 3.0 for x in own_errors_by_detuning[cents]):>6}"
            f" {statistics.median(own_errors_by_detuning[cents]):+7.2f}")
    out("  (conf: median tuning_confidence; key: exact key % of the same pieces; tuned and error:")
    out("   that key % and the median tuning error with --tuning set to the true reference;")
    out("   own: median of each rendering's own reference, measured from its held notes' fundamentals")
    out("   (tools/accuracy/reference.py), in cents from 440 Hz times the bend; in ±3 and median: the")
    out("   estimate against that measured reference)")
    absolute = sorted(abs(e) for c, es in errors_by_detuning.items() if c != 0 for e in es)
    p90 = absolute[min(len(absolute) - 1, math.ceil(0.9 * len(absolute)) - 1)]
    within = 100.0 * sum(e <= 3.0 for e in absolute) / len(absolute)
    out(f"detuned pieces: n={len(absolute)}, |error| median {statistics.median(absolute):.2f}, "
        f"90th percentile {p90:.2f}, within ±3 ct {within:.1f} %")
    # An input 50 ct flat of A = 440 sounds as one a semitone lower tuned
    # 50 ct sharp: the two references name the same sound, so the error is
    # also given folded into a semitone.
    folded = sorted(abs((e + 50.0) % 100.0 - 50.0) for c, es in errors_by_detuning.items() if c != 0 for e in es)
    p90_folded = folded[min(len(folded) - 1, math.ceil(0.9 * len(folded)) - 1)]
    within_folded = 100.0 * sum(e <= 3.0 for e in folded) / len(folded)
    out(f"  folded into a semitone: |error| median {statistics.median(folded):.2f}, "
        f"90th percentile {p90_folded:.2f}, within ±3 ct {within_folded:.1f} %")
    own = sorted(abs(e) for c, es in own_errors_by_detuning.items() if c != 0 for e in es)
    own_folded = sorted(abs((e + 50.0) % 100.0 - 50.0) for e in own)
    out(f"  against each rendering's measured reference: within ±3 ct {100.0 * sum(e <= 3.0 for e in own) / len(own):.1f} %,"
        f" folded {100.0 * sum(e <= 3.0 for e in own_folded) / len(own_folded):.1f} %,"
        f" 90th percentile folded {own_folded[min(len(own_folded) - 1, math.ceil(0.9 * len(own_folded)) - 1)]:.2f}")
    # Instruments differ in how their notes sit around equal temperament (a
    # recorded piano's stretched octaves): a bias of one shows here.
    for arrangement in material.ARRANGEMENTS:
        e = [(x + 50.0) % 100.0 - 50.0 for item, x in tuning_errors if item["arrangement"] == arrangement]
        out(f"  {arrangement:9} n={len(e)}, folded error median {statistics.median(e):+.2f}, "
            f"within ±3 ct {percent(abs(x) <= 3.0 for x in e).strip()} %")
    out("the renderings' fundamentals by instrument, cents from equal temperament at 440 Hz times the bend:")
    names = {program: name for name, program in material.CHORD_INSTRUMENTS.items()}
    names.update({73: "flute", 48: "strings", 32: "acoustic bass", 71: "clarinet", 24: "guitar", 33: "electric bass"})
    for program, harmonics in sorted(reference.by_program(measured_notes, measured_bends).items()):
        fundamentals = harmonics.get(1, [])
        if len(fundamentals) >= 10:
            out(f"  {names.get(program, program):14} n={len(fundamentals):4} median {statistics.median(fundamentals):+6.2f} "
                f"from {min(fundamentals):+6.1f} to {max(fundamentals):+6.1f}")

    text = "\n".join(lines) + "\n"
    print(text, end="")
    with open(os.path.join(work, "results.txt"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
