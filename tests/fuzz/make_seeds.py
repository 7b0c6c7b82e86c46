#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets (corpus/<target>/).

Run from anywhere; the seeds are committed, so this is only needed when the
input formats of the targets change. Each seed is a hand-made input that
reaches one area of its target; libFuzzer grows the rest.
"""
import math
import os
import struct
import wave
import io

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(here, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def state(values, bypass=0):
    return struct.pack('<4di', *values, bypass)


# state: mode byte, start byte (4 means position 0), then the state bytes.
default = state([440.0, 0.0, -50.0, 10.0])
put('state', 'default', bytes([0, 4]) + default)
put('state', 'short', bytes([0, 4]) + default[:13])
put('state', 'nan-and-inf', bytes([0, 4]) + state([float('nan'), float('inf'), -float('inf'), 1e308], 7))
put('state', 'offset', bytes([0, 12]) + b'\xff' * 8 + default + b'trailing')
put('state', 'chunked', bytes([1, 4, 3, 5, 7, 255, 0]) + default)
put('state', 'empty', b'')

# displays: a scale flag byte, then messages: op (tag in the low bits; 0x40
# draws after), message tag, size kind, payload.
def d(x):
    return struct.pack('<d', x)

def raw(x):
    # anyDouble: a pick byte past the specials, then the raw bits.
    return bytes([255]) + d(x)

octave = bytes([0x40, 1, 0]) + raw(3) + raw(-50) + raw(10) + raw(440) + b''.join(raw(0.1 * i) for i in range(12))
chroma = bytes([0x41, 1, 0]) + b''.join(raw(math.sin(i)) for i in range(12))
means = bytes([0x42, 1, 0]) + b''.join(raw(0.01 * i) for i in range(9))
put('displays', 'three-packets', b'\x00' + octave + chroma + means)
put('displays', 'nonfinite', bytes([0, 0x40, 1, 0]) + bytes(range(0, 48, 3)) + bytes([0x41, 1, 0]) + bytes(range(8, 44, 3)))
put('displays', 'short-and-odd', bytes([1, 200, 0x40, 0, 100, 5]) + b'\x01' * 40 + bytes([0x80 | 0x40, 7, 0, 0, 0, 1, 200]))
put('displays', 'empty-range', bytes([0, 0x60, 1, 0]) + raw(0) + raw(10) + raw(10) + raw(440) + b''.join(raw(1) for i in range(12)))

# host_driver: one step = opcode byte (mod 12) and its arguments.
INIT, TERM, ARRANGE, SETUP, ACT, DEACT, PROC, _, PARAM, STATE, VIEW, QUERY = range(12)

def setup(mode, wide, block_pick, rate_pick):
    return bytes([SETUP, mode, 1 if wide else 0, block_pick, rate_pick])

def process(frames, seed=1, changes=b'\x00', inplace=0):
    # frames as u32 (taken modulo 2 x block + 1), channels and width as set up.
    return bytes([PROC]) + struct.pack('<I', frames) + bytes([0, 0]) + struct.pack('<I', seed) + changes + bytes([inplace])

# Block picks index 0, 1, 2, 3, 32, 64, 441, 480, 512, 1024, 4096, 65535, 65536;
# rate picks index 1, 768000, 44100, 48000, 88200, 96000, 176400, 192000, ...
life = bytes([INIT]) + bytes([ARRANGE, 5]) + setup(0, False, 8, 3) + bytes([ACT])
life += process(512) + process(100, 2) + process(1000, 3)
life += bytes([PARAM, 0, 255]) + d(0.7) + process(256, 4)
life += bytes([STATE, 0]) + bytes([VIEW, 1, 0]) + bytes([DEACT, TERM])
put('host_driver', 'life-cycle', life)
put('host_driver', 'hostile-rates', bytes([INIT]) + setup(0, True, 12, 0) + bytes([ACT]) + process(131072) +
    bytes([DEACT]) + setup(1, False, 1, 1) + bytes([ACT]) + process(2) + bytes([DEACT]) + setup(0, False, 0, 2) +
    bytes([ACT]) + process(7))
put('host_driver', 'automation', bytes([INIT, ARRANGE, 0]) + setup(0, False, 4, 7) + bytes([ACT]) +
    process(64, 9, bytes([3, 0, 0, 0, 0, 0, 255]) + d(0.25) + bytes([5, 0, 0, 0, 0, 0]) + bytes([1, 0, 0, 0, 0, 255]) + d(1.0)) +
    process(64, 10, b'\x00', 1))
put('host_driver', 'no-setup', process(10) + bytes([ACT]) + process(10) + bytes([STATE, 1, 2, 0, 99, 1, 20]) + bytes([QUERY, 0, 255]) + d(0.5) + b'\x03440\x00')

# audio_file: small files in a few containers.
def wav(channels, width, rate, frames):
    buf = io.BytesIO()
    w = wave.open(buf, 'wb')
    w.setnchannels(channels)
    w.setsampwidth(width)
    w.setframerate(rate)
    samples = []
    for k in range(frames):
        v = math.sin(2 * math.pi * 440 * k / rate)
        for c in range(channels):
            if width == 2:
                samples.append(struct.pack('<h', int(v * 20000)))
            else:
                samples.append(struct.pack('<B', int(128 + v * 100)))
    w.writeframes(b''.join(samples))
    w.close()
    return buf.getvalue()

def float_wav(channels, rate, values):
    data = b''.join(struct.pack('<f', v) for v in values)
    fmt = struct.pack('<HHIIHH', 3, channels, rate, (rate * 4 * channels) & 0xffffffff, 4 * channels, 32)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    return b'RIFF' + struct.pack('<I', len(body)) + body

put('audio_file', 'pcm16-mono.wav', wav(1, 2, 44100, 600))
put('audio_file', 'pcm8-stereo.wav', wav(2, 1, 8000, 300))
put('audio_file', 'float-nonfinite.wav', float_wav(1, 48000, [0.5, float('nan'), float('inf'), -1.0, 3e38, 0.0] * 20))
put('audio_file', 'truncated.wav', wav(2, 2, 96000, 200)[:70])
put('audio_file', 'huge-rate.wav', float_wav(2, 0x7fffffff, [0.1, -0.1] * 30))

# host_driver, view: name flag and index, platform flag, sizing count, then per
# sizing a rectangle (left, top, right, bottom as u32) and constraint-or-size,
# then a content scale (anyDouble) and a focus flag.
def rect(l, t, r, b):
    return struct.pack('<iiii', l, t, r, b)

put('host_driver', 'view', bytes([INIT, VIEW, 1, 0, 1, 2]) + rect(10, 10, 1210, 610) + bytes([1]) +
    rect(0, 0, 3000, 100) + bytes([0]) + bytes([255]) + d(1.5) + bytes([1, TERM]))
