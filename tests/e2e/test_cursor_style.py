"""The cursor's shape and colour as the terminal had them, end to end on a pseudo-terminal the
test answers for: the program asks for the cursor's colour and style at start-up, changes only
what it was told and puts back exactly that once the Find field has changed it (never the
terminal's default colour, OSC 112), sends no shape at all in a run that never shows the cursor,
asks the Linux console nothing, and never takes the answers for keys, however late and however
split they come, in 7-bit, 8-bit and UTF-8 forms.

Run as: python3 test_cursor_style.py /path/to/velmar
"""

import os
import re
import sys
import time
import tty
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

RECORDS = harness.catalog(*[["IMAGE-%03d" % number, "Library %d" % number]
                            for number in range(1, 5)])

QUESTION = b"\x1b]12;?\x1b\\\x1bP$q q\x1b\\\x1b[c"
SHAPE = re.compile(rb"\x1b\[(\d*) q")
COLOUR = re.compile(rb"\x1b\]12;([^\x07\x1b]*)")
DEFAULT_COLOUR = b"\x1b]112"
FIELD_COLOUR = b"rgb:ff/ff/ff"

# xterm's answers, as it gives them by default.
XTERM = (b"\x1b]12;rgb:0000/0000/0000\x1b\\\x1bP1$r2 q\x1b\\"
         b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c")


def colours_sent(output):
    """The cursor colours the program set, the question's "?" left out."""
    return [colour for colour in COLOUR.findall(output) if colour != b"?"]


class CursorStyleTest(unittest.TestCase):
    def started(self, answer, shown=b"IMAGE-001", environment=None):
        """A run whose terminal has `answer` (bytes) waiting when the program asks: written at
        once, in raw mode, so it stands in the input however soon or late the question comes."""
        run = harness.PtyRun(self, PROGRAM, RECORDS, first_image=None,
                             preexec_fn=lambda: tty.setraw(0), environment=environment,
                             answers=False)
        run.write(answer)
        run.wait_for_output(shown)
        return run

    def open_and_leave_find(self, run):
        """F, Ins (insert mode, the other shape) and Esc: the field shown and left."""
        mark = len(run.shown())
        run.write(b"f")
        run.wait_for_output("Find ►".encode(), after=mark)
        run.settled(quiet=0.1)
        run.write(b"\x1b[2~")
        run.settled(quiet=0.1)
        mark = len(run.shown())
        run.write(b"\x1b")  # an empty field: back to the menu
        run.wait_for_output(b"Record", after=mark)

    def quit(self, run):
        run.write(b"q")
        self.assertEqual(run.process.wait(timeout=5), 0)
        return run.settled()

    def test_only_what_the_terminal_said_is_changed_and_exactly_that_comes_back(self):
        da = b"\x1b[?64;1;2c"
        cases = [
            ("xterm: colour, style and attributes", XTERM, b"2", b"rgb:0000/0000/0000"),
            ("versions that swapped valid and refused", b"\x1bP0$r4 q\x1b\\" + da, b"4", None),
            ("a colour set at run time, no style", b"\x1b]12;rgb:ffff/0000/0000\x07" + da, None,
             b"rgb:ffff/0000/0000"),
            ("the style refused", b"\x1bP0$r\x1b\\" + da, None, None),
            ("the attributes alone, as a multiplexer", da, None, None),
            ("no answer at all", b"", None, None),
        ]
        for name, answer, style, colour in cases:
            with self.subTest(name):
                run = self.started(answer)
                self.assertEqual(run.shown().count(QUESTION), 1, "asked once, at start-up")
                self.open_and_leave_find(run)
                output = self.quit(run)
                self.assertNotIn(DEFAULT_COLOUR, output, "never the terminal's default colour")
                self.assertNotIn(b"\a", output, "no answer was taken as a key")
                shapes = SHAPE.findall(output)
                if style is None:
                    self.assertEqual(shapes, [], "a shape the terminal did not tell is not set")
                    # Insert mode is the cursor's cell in blue on light grey instead.
                    self.assertIn(b"34;47m", output)
                else:
                    self.assertEqual(shapes[:2], [b"3", b"1"], "the field's two shapes")
                    self.assertEqual(shapes[-1], style, "put back on the way out")
                colours = colours_sent(output)
                if colour is None:
                    self.assertEqual(colours, [], "a colour the terminal did not tell is not set")
                else:
                    self.assertEqual(colours, [FIELD_COLOUR, colour], "put back as it was told")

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
                run = self.started(XTERM)
                self.open_and_leave_find(run)
                mark = len(run.shown())
                leave(run)
                left = run.settled()[mark:]
                restore = left[:left.index(b"\x1b[?1049l")]
                self.assertEqual(SHAPE.findall(restore)[-1:], [b"2"])
                self.assertEqual(colours_sent(restore), [b"rgb:0000/0000/0000"])

    def test_a_run_that_never_shows_the_cursor_sends_no_shape_nor_colour(self):
        run = self.started(XTERM)
        output = self.quit(run)
        self.assertEqual(SHAPE.findall(output), [])
        self.assertEqual(colours_sent(output), [])
        self.assertNotIn(DEFAULT_COLOUR, output)

    def test_keys_typed_with_the_answers_are_kept(self):
        # Right arrow, then Space: both step on, so the third record shows; the answers between
        # them make no key.
        run = self.started(b"\x1b[C\x1bP1$r2 q\x1b\\ \x1b[?64;1c", shown=b"IMAGE-003")
        self.assertNotIn(b"\a", self.quit(run))

    def test_the_linux_console_is_asked_nothing_and_gets_its_own_shapes(self):
        run = self.started(b"", environment={"TERM": "linux"})
        self.open_and_leave_find(run)
        output = self.quit(run)
        for question in (b"\x1bP$q", b"\x1b]12", b"\x1b[c"):
            self.assertNotIn(question, output)
        self.assertEqual(SHAPE.findall(output), [])
        self.assertIn(b"\x1b[?2c", output)  # the underline of overwrite mode
        self.assertIn(b"\x1b[?0c", output[output.rindex(b"\x18"):], "its default put back")

    def test_a_late_answer_split_anywhere_makes_no_key(self):
        # Each form of xterm's answers, coming after start-up's wait and cut in two 60 ms apart
        # (longer than the escape delay): after its first byte, inside each answer, and where
        # one ends and the next begins.
        forms = {
            "7-bit": XTERM,
            "8-bit": b"\x9d12;rgb:0000/0000/0000\x9c\x901$r2 q\x9c\x9b?64;1;2c",
            "UTF-8": b"\xc2\x9d12;rgb:0000/0000/0000\xc2\x9c\xc2\x901$r2 q\xc2\x9c"
                     b"\xc2\x9b?64;1;2c",
        }
        for form, answer in forms.items():
            starts = [index for index in range(len(answer))
                      if answer[index:index + 1] in (b"\x1b", b"\x9d", b"\x90", b"\x9b")
                      or answer[index:index + 2] in (b"\xc2\x9d", b"\xc2\x90", b"\xc2\x9b")]
            cuts = sorted({1, starts[1] + 4, starts[-1] + 1} if form != "7-bit" else
                          {1, 2, starts[1], starts[1] + 1, starts[1] + 4, starts[-1] + 1,
                           len(answer) - 1})
            for cut in cuts:
                with self.subTest(form=form, cut=cut):
                    run = self.started(b"")
                    before = len(run.settled(quiet=0.05))
                    run.write(answer[:cut])
                    time.sleep(0.06)
                    run.write(answer[cut:])
                    after = run.settled(quiet=0.3)[before:]
                    self.assertEqual(after, b"", "nothing shown, printed or typed")
                    self.assertIsNone(run.process.poll(), "the program runs on")
                    if cut == 1:
                        self.open_and_leave_find(run)
                    output = self.quit(run)
                    if cut == 1:
                        self.assertEqual(SHAPE.findall(output)[-1:], [b"2"],
                                         "the late answer is taken, its style put back")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_cursor_style.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
