"""Checks of the font logic that the measurement's own runs never reach: both
fonts it uses have every programme, so the substitution is not exercised there.
Run: python3 -m unittest discover -s tools/accuracy"""

import unittest

import soundfont


def preset_headers(*presets):
    """Raw phdr records of (name, programme, bank), closed by the terminal record."""
    records = [soundfont.PRESET_HEADER.pack(name.encode(), programme, bank, 0, 0, 0, 0)
               for name, programme, bank in presets + (("EOP", 0, 0),)]
    return b"".join(records)


class PresetHeaders(unittest.TestCase):
    def test_only_bank_zero_counts_and_the_terminal_record_is_no_preset(self):
        # A drum kit is programme 0 of bank 128: taking it for a piano would
        # play chords on drums; the terminal "EOP" record names programme 0 too.
        data = preset_headers(("Standard Kit", 0, 128), ("Organ 1", 16, 0), ("Detuned Organ", 16, 8))
        self.assertEqual(soundfont.parse_preset_headers(data), {16: "Organ 1"})


class Substitute(unittest.TestCase):
    def test_nearest_of_the_same_family_then_nearest_of_all(self):
        cases = [
            # programme, available, expected
            (48, {0, 48, 49}, 48),  # present: itself
            (48, {0, 47, 50}, 50),  # string ensemble: another ensemble, not the timpani next door
            (33, {32, 34}, 32),  # a tie goes to the lower programme
            (16, {0, 15, 24}, 15),  # no organ at all: the nearest programme
            (73, set(), None),  # a font without melodic presets
        ]
        for programme, available, expected in cases:
            with self.subTest(programme=programme, available=sorted(available)):
                self.assertEqual(soundfont.substitute(programme, {p: str(p) for p in available}), expected)


if __name__ == "__main__":
    unittest.main()
