"""A minimal Standard MIDI File writer: one track, times in seconds."""

import struct

TICKS_PER_QUARTER = 480
TEMPO_US = 500000  # 120 bpm: a quarter note lasts 0.5 s
TICKS_PER_SECOND = TICKS_PER_QUARTER * 1000000 // TEMPO_US


def _variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Song:
    def __init__(self):
        # (time in s, order, message); note-offs sort before note-ons at
        # the same time so a repeated note is not cut.
        self.events = []

    def add(self, time, message, order=1):
        self.events.append((time, order, bytes(message)))

    def program(self, channel, program):
        self.add(0.0, [0xC0 | channel, program], order=0)

    def note(self, channel, key, start, end, velocity=80):
        self.add(start, [0x90 | channel, key, velocity], order=2)
        self.add(end, [0x80 | channel, key, 0], order=1)

    def detune(self, channel, cents):
        """Bends the whole channel by cents (-200..200) over a 2-semitone range."""
        for controller, value in ((101, 0), (100, 0), (6, 2), (38, 0)):
            self.add(0.0, [0xB0 | channel, controller, value], order=0)
        bend = max(0, min(16383, 8192 + round(cents / 200.0 * 8192)))
        self.add(0.0, [0xE0 | channel, bend & 0x7F, bend >> 7], order=0)

    def write(self, path):
        track = bytearray()
        track += b"\x00\xff\x51\x03" + TEMPO_US.to_bytes(3, "big")
        last = 0
        for time, _, message in sorted(self.events, key=lambda e: (e[0], e[1])):
            tick = round(time * TICKS_PER_SECOND)
            track += _variable_length(tick - last) + message
            last = tick
        track += b"\x00\xff\x2f\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER))
            f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
