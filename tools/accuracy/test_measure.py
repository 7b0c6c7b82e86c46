"""Checks of the chord scoring on a hand-made label sequence.
Run: python3 -m unittest discover -s tools/accuracy"""

import unittest

import measure


class ScoreChords(unittest.TestCase):
    def test_misread_spans_are_clipped_to_the_scored_time_and_say_what_was_read(self):
        # C major held from 1.0 to 3.0 s: silence, then a seventh, then the
        # chord, then a slip to the relative minor, and the next chord's
        # segment beginning before the end is ignored after it.
        chord = {"start": 1.0, "end": 3.0, "root": 0, "quality": "maj", "inversion": 0, "label": "C:maj"}
        segments = [{"start": 0.0, "end": 1.3, "label": "N"},
                    {"start": 1.3, "end": 1.5, "label": "C:maj7"},
                    {"start": 1.5, "end": 2.5, "label": "C:maj"},
                    {"start": 2.5, "end": 2.9, "label": "A:min"},
                    {"start": 2.9, "end": 4.0, "label": "C:maj"}]
        [scored] = measure.score_chords([chord], segments)
        spans = [(round(a, 6), round(b, 6), how) for a, b, how in scored["misread"]]
        self.assertEqual(spans, [(0.15, 0.3, "N"), (0.3, 0.5, "maj7 (root right)"), (1.5, 1.9, "min on root +9")])
        self.assertAlmostEqual(scored["right"], (1.0 + 0.1) / 1.85)

    def test_only_chords_whose_notes_are_another_roots_root_position_are_left_out(self):
        cases = [
            # quality, inversion, is another root's root position
            ("aug", 1, True),    # C aug/E is E aug
            ("sus4", 1, True),   # C sus4/F is F sus2
            ("dim7", 1, True),   # C dim7/Eb is Eb dim7
            ("sus2", 1, False),  # C sus2/D: D G C is no root position
            ("maj", 1, False),
            ("7", 1, False),
            ("aug", 0, False),   # itself in root position
        ]
        for quality, inversion, expected in cases:
            with self.subTest(quality=quality, inversion=inversion):
                chord = {"root": 0, "quality": quality, "inversion": inversion}
                self.assertEqual(measure.sounds_as_another_root(chord), expected)


if __name__ == "__main__":
    unittest.main()
