"""The tuning a rendering really has, measured from its audio and its MIDI,
independently of spectrine-render.

The sound font's samples sit a few cents off equal temperament, each
instrument by its own amount, so 440 Hz times the pitch bend is not quite the
reference a listener (or an estimator) hears. Here every held note (the bass
and chord notes of each bar, 2 s long) is measured by one long FFT over its
steady part: a Hann window of about 1.7 s zero-padded to 2^18 points, the
peak nearest each low partial's expected frequency interpolated on the log
magnitude (a parabola through three points; its bias is far below a
hundredth of a cent at this zero padding). A partial is skipped where a
partial (1st to 10th) of any other note sounding then lies within 80 cents,
so what is measured belongs to one note alone. The rendering's reference is
the median of the fundamentals' deviations; the 2nd and 3rd partials are
kept apart (a piano's partials are stretched).

Needs numpy (Debian: python3-numpy)."""

import collections
import math
import wave

import numpy as np

PADDED = 1 << 18
SEARCH_CENTS = 40.0
COLLISION_CENTS = 80.0
MIN_HELD = 0.4  # seconds: the melody's quarter notes too
LEAD_IN = 0.08  # skip the attack
LEAD_OUT = 0.03


def read_mono(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            raise ValueError(f"{path}: only 16-bit WAV")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        channels = w.getnchannels()
        rate = w.getframerate()
    return data.reshape(-1, channels).mean(axis=1), rate


def sounding_notes(song):
    """(channel, key, start, end) of every note, and each channel's program."""
    notes, open_notes, programs = [], {}, {}
    for time, _, message in sorted(song.events, key=lambda e: (e[0], e[1])):
        kind, channel = message[0] & 0xF0, message[0] & 0x0F
        if kind == 0xC0:
            programs[channel] = message[1]
        elif kind == 0x90 and message[2] > 0:
            open_notes[(channel, message[1])] = time
        elif kind == 0x80 or (kind == 0x90 and message[2] == 0):
            start = open_notes.pop((channel, message[1]), None)
            if start is not None:
                notes.append((channel, message[1], start, time))
    return notes, programs


def key_hz(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def measure(path, song, cents):
    """Deviations in cents from equal temperament at A = 440 Hz, measured.

    Returns a list of dicts: channel, program, key, harmonic, cents."""
    audio, rate = read_mono(path)
    notes, programs = sounding_notes(song)
    bend = 2.0 ** (cents / 1200.0)
    spectra = {}
    found = []
    for note in notes:
        channel, key, start, end = note
        if end - start < MIN_HELD:
            continue
        a, b = int((start + LEAD_IN) * rate), int((end - LEAD_OUT) * rate)
        if b > len(audio) or b - a < rate // 2:
            continue
        if (a, b) not in spectra:
            segment = audio[a:b] * np.hanning(b - a)
            spectra[(a, b)] = np.log(np.abs(np.fft.rfft(segment, PADDED)) + 1e-12)
        spectrum = spectra[(a, b)]
        loudest = spectrum.max()
        others = [o for o in notes if o is not note and o[2] < (end - LEAD_OUT) and o[3] > (start + LEAD_IN)]
        for harmonic in (1, 2, 3):
            expected = harmonic * key_hz(key) * bend
            if expected > 0.45 * rate:
                break
            if any(abs(1200.0 * math.log2(j * key_hz(o[1]) * bend / expected)) < COLLISION_CENTS
                   for o in others for j in range(1, 11)):
                continue
            lo = int(expected * 2.0 ** (-SEARCH_CENTS / 1200.0) * PADDED / rate)
            hi = int(expected * 2.0 ** (SEARCH_CENTS / 1200.0) * PADDED / rate) + 1
            k = lo + int(np.argmax(spectrum[lo:hi + 1]))
            if k <= lo or k >= hi or spectrum[k] < loudest - math.log(10.0 ** 3):  # 60 dB
                continue
            y0, y1, y2 = spectrum[k - 1], spectrum[k], spectrum[k + 1]
            denominator = y0 - 2.0 * y1 + y2
            if not denominator < 0.0:
                continue
            peak = k + 0.5 * (y0 - y2) / denominator
            hz = peak * rate / PADDED
            found.append({"channel": channel, "program": programs.get(channel, 0), "key": key,
                          "harmonic": harmonic,
                          "cents": 1200.0 * math.log2(hz / (harmonic * key_hz(key)))})
    return found


def reference_hz(found):
    """The rendering's own reference A: the median of its fundamentals, or None."""
    fundamentals = [f["cents"] for f in found if f["harmonic"] == 1]
    if not fundamentals:
        return None
    return 440.0 * 2.0 ** (float(np.median(fundamentals)) / 1200.0)


def by_program(found_lists, bends):
    """program -> harmonic -> list of deviations from the bend, over many renderings."""
    table = collections.defaultdict(lambda: collections.defaultdict(list))
    for found, cents in zip(found_lists, bends):
        for f in found:
            table[f["program"]][f["harmonic"]].append(f["cents"] - cents)
    return table
