"""The cursor's shape and colour as the terminal had them, end to end on a pseudo-terminal the
test answers for: the program asks for the cursor style at start-up, puts back what it was told
once the Find field has changed it, sends no shape at all in a run that never shows the cursor,
and never takes the answers for keys.

Run as: python3 test_cursor_style.py /path/to/velmar
"""

import os
import re
import sys
import tty
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

RECORDS = harness.catalog(*[["IMAGE-%03d" % number, "Library %d" % number]
                            for number in range(1, 5)])

QUESTION = b"\x1bP$q q\x1b\\\x1b[c"
SHAPE = re.compile(rb"\x1b\[(\d*) q")
COLOUR_BACK = b"\x1b]112\x1b\\"


class CursorStyleTest(unittest.TestCase):
    def started(self, answer, shown=b"IMAGE-001"):
        """A run whose terminal has `answer` (bytes) waiting when the program asks: written at
        once, in raw mode, so it stands in the input however soon or late the question comes."""
        run = harness.PtyRun(self, PROGRAM, RECORDS, first_image=None,
                             preexec_fn=lambda: tty.setraw(0))
        run.write(answer)
        run.wait_for_output(shown)
        return run

    def open_and_leave_find(self, run):
        mark = len(run.shown())
        run.write(b"f")
        run.wait_for_output("Find ►".encode(), after=mark)
        mark = len(run.shown())
        run.write(b"\x1b")  # an empty field: back to the menu
        run.wait_for_output(b"Record", after=mark)

    def quit(self, run):
        run.write(b"q")
        self.assertEqual(run.process.wait(timeout=5), 0)
        return run.settled()

    def test_the_style_reported_at_start_up_comes_back_after_the_find_field(self):
        cases = [
            ("a steady block", b"\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;22c", b"2"),
            ("versions that swapped valid and refused", b"\x1bP0$r4 q\x1b\\\x1b[?1;2c", b"4"),
            ("refused: the terminal's default", b"\x1bP0$r\x1b\\\x1b[?62c", b"0"),
            ("no style answer, as a multiplexer", b"\x1b[?1;2c", b"0"),
            ("no answer at all", b"", b"0"),
        ]
        for name, answer, style in cases:
            with self.subTest(name):
                run = self.started(answer)
                self.assertTrue(run.shown().count(QUESTION) == 1, "asked once, at start-up")
                self.open_and_leave_find(run)
                output = self.quit(run)
                shapes = SHAPE.findall(output)
                self.assertTrue(shapes and shapes[0] != style, "the Find field set a shape")
                self.assertEqual(shapes[-1], style, "put back on the way out")
                self.assertGreater(output.rindex(COLOUR_BACK), output.rindex(b"\x1b]12;"))
                self.assertNotIn(b"\a", output, "no answer was taken as a key")

    def test_every_way_out_puts_the_style_back(self):
        def suspend(run):
            # Ctrl+Z: this run's process group has no shell, so the stop itself is discarded and
            # the program takes the terminal again at once; the restore went out before.
            mark = len(run.shown())
            run.write(b"\x1a")
            run.wait_for_output(b"\x1b[?1049h", after=mark)
            run.write(b"q")
            run.process.wait(timeout=5)

        ways = {
            "quit": lambda run: self.quit(run),
            "SIGTERM": lambda run: (run.process.terminate(), run.process.wait(timeout=5)),
            "Ctrl+Z": suspend,
        }
        for way, leave in ways.items():
            with self.subTest(way):
                run = self.started(b"\x1bP1$r2 q\x1b\\\x1b[?64;1c")
                self.open_and_leave_find(run)
                mark = len(run.shown())
                leave(run)
                left = run.settled()[mark:]
                restore = left[:left.index(b"\x1b[?1049l")]
                self.assertEqual(SHAPE.findall(restore)[-1:], [b"2"])
                self.assertIn(COLOUR_BACK, restore)

    def test_a_run_that_never_shows_the_cursor_sends_no_shape_nor_colour(self):
        run = self.started(b"\x1bP1$r2 q\x1b\\\x1b[?64;1c")
        output = self.quit(run)
        self.assertEqual(SHAPE.findall(output), [])
        self.assertNotIn(b"\x1b]", output)

    def test_keys_typed_with_the_answers_are_kept(self):
        # Right arrow, then Space: both step on, so the third record shows; the answers between
        # them make no key.
        run = self.started(b"\x1b[C\x1bP1$r2 q\x1b\\ \x1b[?64;1c", shown=b"IMAGE-003")
        self.assertNotIn(b"\a", self.quit(run))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_cursor_style.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
