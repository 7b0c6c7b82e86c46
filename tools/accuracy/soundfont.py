"""Which General MIDI programmes a sound font has, and what to play where one is missing."""

import struct

PRESET_HEADER = struct.Struct("<20sHHHIII")  # name, preset, bank, bag index, library, genre, morphology


def _chunks(f, start, end):
    """(id, offset of the data, size) of the RIFF chunks between start and end."""
    offset = start
    while offset + 8 <= end:
        f.seek(offset)
        header = f.read(8)
        if len(header) < 8:
            return
        chunk_id, size = header[:4], struct.unpack("<I", header[4:])[0]
        yield chunk_id, offset + 8, size
        offset += 8 + size + (size & 1)


def melodic_presets(path):
    """{programme: preset name} of bank 0, read from the font's preset headers (.sf2 and .sf3 alike)."""
    with open(path, "rb") as f:
        riff = f.read(12)
        if len(riff) < 12 or riff[:4] != b"RIFF" or riff[8:] != b"sfbk":
            raise ValueError(f"{path} is not a SoundFont")
        end = 8 + struct.unpack("<I", riff[4:8])[0]
        for chunk_id, offset, size in _chunks(f, 12, end):
            f.seek(offset)
            if chunk_id != b"LIST" or f.read(4) != b"pdta":
                continue
            for sub_id, sub_offset, sub_size in _chunks(f, offset + 4, offset + size):
                if sub_id == b"phdr":
                    f.seek(sub_offset)
                    return parse_preset_headers(f.read(sub_size))
    raise ValueError(f"{path} has no preset headers")


def parse_preset_headers(data):
    presets = {}
    count = len(data) // PRESET_HEADER.size
    # The last record only terminates the list ("EOP").
    for i in range(count - 1):
        name, preset, bank, *_ = PRESET_HEADER.unpack_from(data, i * PRESET_HEADER.size)
        if bank == 0 and preset < 128:
            presets[preset] = name.split(b"\0", 1)[0].decode("latin-1").strip()
    return presets


def substitute(programme, available):
    """The programme itself where the font has it; else the nearest in its General MIDI
    family of eight (piano, organ, guitar, bass, strings, ...), which keeps the kind of
    sound; else the nearest of all; None for a font without melodic presets."""
    if programme in available:
        return programme
    family = [p for p in available if p // 8 == programme // 8]
    pool = family or list(available)
    return min(pool, key=lambda p: (abs(p - programme), p)) if pool else None
