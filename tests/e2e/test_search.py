"""Find and Find Next end to end: the prompt on the status line, the search and its messages, a
comma in the text, a typed accented letter, Ctrl+C at the prompt, and a long search stopped by
Esc or Ctrl+C.

Run as: python3 test_search.py /path/to/velmar
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

FIND_PROMPT = "Find ► "
NOT_FOUND = "Not Found.  Press any key to continue..."

# Exit status after Ctrl+C at the prompt.
BREAK_STATUS = 130

STOPPED = "Search stopped."
WRAPPED = "Went on from the first record."
# The run of NUL bytes in the catalog that takes seconds to search, and how long a stop may take
# at most here (a generous bound on a busy machine; the program looks at the keyboard far more
# often).
HOLE_BYTES = 2 << 30
STOP_SECONDS = 3.0

CATALOG = harness.catalog(
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
    ["IMAGE-002", "Second library", "A field of poppies", "Café terrace"],
    ["IMAGE-003", "Third library", "Poppies in a vase"],
    ["IMAGE-004", "Fourth library", "Mountains, in snow"],
)

def written_blinking(output, text):
    """Whether `text`, where the program first wrote it, went out with blinking on."""
    before = output[:output.index(text)].decode("utf-8", "replace")
    return harness.sgr_state_after(before)[2]


class SearchTest(unittest.TestCase):
    def started(self):
        session = harness.started(self, PROGRAM, CATALOG, "IMAGE-001")
        return session

    def wait_cursor(self, session, row, column):
        """Waits until the cursor shows at (row, column)."""
        where = {"cursor_y": str(row - 1), "cursor_x": str(column - 1), "cursor_flag": "1"}
        session.wait_for(lambda: session.pane(*where) == where,
                         what="the cursor at row %d column %d" % (row, column))

    def find(self, session, entry, key="f"):
        session.send(key)
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send_text(entry)
        session.send("Enter")

    def test_find_shows_the_record_find_next_the_next_round_and_then_not_found(self):
        session = self.started()
        session.send("F")
        session.wait_for_text(25, 5, FIND_PROMPT)
        self.assertEqual(session.row(25)[4:74], FIND_PROMPT.ljust(70), "the menu line is gone")
        self.wait_cursor(session, 25, 12)
        session.send_text("poppies")
        session.wait_for_text(25, 12, "poppies ")
        self.wait_cursor(session, 25, 19)
        typed = len(session.output())

        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-002")
        session.wait_for_menu()
        self.assertEqual(session.text_at(10, 13, 18), "A field of poppies")
        self.assertEqual(session.pane("cursor_flag")["cursor_flag"], "0")
        # The scan is too quick to catch on the screen; what went to the terminal shows it.
        output = session.settled_output()[typed:]
        self.assertTrue(written_blinking(output, b"Searching..."))
        self.assertLess(output.index(b"Searching..."), output.index(b"field of poppies"))

        # Find Next goes on from the record found; the search ignores the case of a to z.
        session.send("n")
        session.wait_for_text(6, 18, "IMAGE-003")
        self.assertEqual(session.text_at(10, 13, 17), "Poppies in a vase")
        self.assertEqual(session.text_at(14, 7, 12), " " * 12, "the longer record left nothing")

        # At the end of the catalog the search goes on from the first record, and says so until
        # the next key, which acts as usual.
        session.send("N")
        session.wait_for_text(6, 18, "IMAGE-002")
        session.wait_for_text(25, 5, WRAPPED)
        self.assertEqual(session.bells(), 0)
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-003")
        session.wait_for_menu()
        session.send("Left")
        session.wait_for_text(6, 18, "IMAGE-002")

        # A text no record holds: Not Found, then the first record.
        self.find(session, "tulips")
        session.wait_for_text(25, 5, NOT_FOUND)
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-002")
        self.assertEqual(session.bells(), 2, "the two tones, each a bell here")
        session.send("x")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.wait_for_menu()
        self.assertEqual(session.text_at(14, 7, 15), "Boats and gulls")

        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_entries_that_find_a_record(self):
        self.assertIn(b"Caf\x82 terrace", CATALOG, "é is byte 0x82 in the data file")
        cases = [
            ("a letter typed in UTF-8 finds its code page 437 byte", "café", "IMAGE-002"),
            ("an accented capital finds its small letter", "CAFÉ TERRACE", "IMAGE-002"),
            ("an unquoted entry loses its outer blanks", "   vase   ", "IMAGE-003"),
            ("a quoted entry may hold a comma", '"s, in "', "IMAGE-004"),
        ]
        for name, entry, image in cases:
            with self.subTest(name):
                session = self.started()
                self.find(session, entry)
                session.wait_for_text(6, 18, image)
                session.wait_for_menu()
                session.close()

    def test_a_comma_outside_quotes_is_part_of_the_text(self):
        session = self.started()
        form = session.screen()[:24]
        self.find(session, "snow, ice")
        session.wait_for_text(25, 5, NOT_FOUND)
        self.assertEqual(session.screen()[:24], form, "the form never moved")
        self.assertNotIn(b"Redo from start", session.output())
        session.send("x")
        session.wait_for_menu()

        self.find(session, "mountains, in")
        session.wait_for_text(6, 18, "IMAGE-004")
        session.wait_for_menu()

    def test_esc_or_ctrl_c_stops_a_long_search_and_the_record_stays(self):
        # A catalog that takes seconds to search without taking the disk: a line of the third
        # record holds a sparse run of NUL bytes, which the scan reads line by line.
        session = harness.Session(PROGRAM, None)
        self.addCleanup(session.close)
        path = os.path.join(session.directory, "VELMAR.DAT")
        with open(path, "wb") as data:
            data.write(harness.catalog(["IMAGE-001"], ["IMAGE-002", "Second library"]) +
                       b"IMAGE-003\r\nx")
            data.seek(HOLE_BYTES, os.SEEK_CUR)
            data.write(b"y\r\n'PA\r\n" + harness.catalog(["IMAGE-004", "needle"]))
        if os.stat(path).st_blocks * 512 > 1 << 20:
            self.skipTest("the file system here makes no sparse files")
        session.start()
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-002")

        self.find(session, "needle")
        session.wait_for_text(25, 5, "Searching...")
        time.sleep(0.3)  # well into the run of NULs
        session.send("Escape")
        # Generous: the search itself would take several seconds more.
        session.wait_for_text(25, 5, STOPPED, timeout=STOP_SECONDS)
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-002")
        self.assertEqual(session.text_at(8, 20, 14), "Second library")
        time.sleep(0.3)
        self.assertEqual(session.text_at(25, 5, len(STOPPED) + 2), STOPPED + "  ",
                         "the message stays until a key")

        # N searches again with the same text; Up typed meanwhile waits, Ctrl+C stops it.
        session.send("n")
        session.wait_for_text(25, 5, "Searching...")
        time.sleep(0.3)
        session.send("Up")
        session.send("C-c")
        session.wait_for_text(6, 18, "IMAGE-001", timeout=STOP_SECONDS)
        session.wait_for_menu()
        self.assertIn(STOPPED.encode(), session.output())
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_ctrl_c_at_the_prompt_breaks_off_the_program(self):
        session = self.started()
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send_text("ab")
        session.wait_for_text(25, 12, "ab")
        typed = len(session.output())
        session.send("C-c")
        self.assertEqual(session.wait_exit(), BREAK_STATUS)
        self.assertEqual(session.stty_after(), session.stty_before())
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)
        # "*Break*" went to the screen before the terminal was given back.
        output = session.settled_output()[typed:]
        self.assertIn(b"*Break*", output)
        self.assertLess(output.index(b"*Break*"), output.rindex(b"\x1b[?1049l"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_search.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
