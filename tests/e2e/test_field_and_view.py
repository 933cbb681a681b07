"""The Find field and the view of the whole record end to end, on the sample catalog: a comma in
the text, a text longer than the field, the status line after a long search, the sample's long
record on the form and in the view, and the ways back from the view; and pastes in tmux (its
bracketed paste): into the field as text, on the form dropped with one beep.

Run as: python3 test_field_and_view.py /path/to/velmar
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                       "VELMAR.DAT"), "rb") as sample:
    SAMPLE = sample.read()

FIND_PROMPT = "Find ► "
NOT_FOUND = "Not Found.  Press any key to continue..."
VIEW_KEYS = "  Esc Back to the form"
MORE_HINT = "» More than fits here: press V to see the whole record"


class FieldAndViewTest(unittest.TestCase):
    def started(self):
        return harness.started(self, PROGRAM, SAMPLE, "VLM0001")

    def wait_cursor(self, session, row, column):
        where = {"cursor_y": str(row - 1), "cursor_x": str(column - 1), "cursor_flag": "1"}
        session.wait_for(lambda: session.pane(*where) == where,
                         what="the cursor at row %d column %d" % (row, column))

    def wait_menu(self, session):
        session.wait_for(lambda: session.row(25) == harness.MENU_ROW, what="the menu line alone")

    def find(self, session, text):
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send_text(text)
        session.send("Enter")

    def test_a_comma_is_part_of_the_search_text(self):
        session = self.started()
        self.find(session, "Long exposure, tripod")
        session.wait_for_text(6, 18, "VLM0002")
        self.wait_menu(session)
        self.assertEqual(session.text_at(3, 9, 14), "VELMAR CATALOG", "the form never moved")
        self.assertEqual(session.text_at(15, 7, 22), "Long exposure, tripod ")
        self.assertNotIn(b"Redo from start", session.output())

    def test_a_long_text_scrolls_in_the_field_and_esc_leaves_it(self):
        session = self.started()
        form = session.screen()[:24]
        text = "".join(chr(ord("a") + i % 26) for i in range(100))
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send_text(text)
        session.wait_for_text(25, 12, text[32:] + " ")
        self.wait_cursor(session, 25, 80)
        self.assertEqual(session.screen()[:24], form, "typing never scrolled the screen")
        session.send("Home")
        session.wait_for_text(25, 12, text[:69])
        self.wait_cursor(session, 25, 12)

        session.send("Escape")
        session.wait_for_text(25, 5, FIND_PROMPT + " " * 69)
        session.send("Escape")
        self.wait_menu(session)
        self.assertEqual(session.screen()[:24], form)
        self.assertNotIn(b"Searching", session.output(), "nothing was searched")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_the_status_line_after_a_70_character_search_is_the_menu_alone(self):
        session = self.started()
        self.find(session, "q" * 70)
        session.wait_for_text(25, 5, NOT_FOUND)
        self.assertEqual(session.row(25)[44:], " " * 36, "nothing of the entry is left")
        session.send("x")
        self.wait_menu(session)

    def test_the_long_record_on_the_form_and_in_the_view(self):
        session = self.started()
        self.find(session, "VLM0034")
        session.wait_for_text(6, 18, "VLM0034")
        self.wait_menu(session)
        session.wait_for_text(12, 19, MORE_HINT)
        form = session.screen()

        session.send("v")
        session.wait_for_text(2, 1, "Image Name: VLM0034")
        self.assertEqual(session.text_at(1, 1, 13), "Record 34 of ")
        # Description 1 is 71 characters: with its label it takes two rows.
        self.assertEqual(session.text_at(5, 1, 30), "Description 1: This line is lo")
        self.assertEqual(session.text_at(6, 1, 7), "frame. ")
        self.assertEqual(session.text_at(14, 1, 32), "Line 12: Hidden line: the word q")
        session.wait_for_text(25, 5, VIEW_KEYS)
        # Q goes back to the form, it does not quit; so do Esc, V and a click on the hint.
        for leave in ("q", "Escape", "V", harness.click(25, 10)):
            if isinstance(leave, bytes):
                session.send_bytes(leave)
            else:
                session.send(leave)
            session.wait_for(lambda: session.screen() == form, what="the form as it was")
            session.send("V")
            session.wait_for_text(25, 5, VIEW_KEYS)
        session.send("Escape")
        session.wait_for(lambda: session.screen() == form, what="the form as it was")

        session.send("Right")
        session.wait_for_text(6, 18, "VLM0035")
        session.wait_for_text(12, 19, " " * len(MORE_HINT))
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_the_view_pages_by_the_rows_a_24_row_window_shows(self):
        lines = ["LONG-001"] + [""] * 10 + ["line %d" % n for n in range(12, 101)]
        session = harness.started(self, PROGRAM, harness.catalog(lines, ["SHORT-002"]),
                                  height=24)
        session.wait_for(lambda: "LONG-001" in session.row(6), what="the first record")
        session.send("v")
        session.wait_for_text(24, 5, VIEW_KEYS)
        # Below the header rows 2 to 23 of the window hold lines 1 to 22: none is lost to the
        # row left out.
        self.assertEqual(session.text_at(1, 1, 13), "Record 1 of 2")
        self.assertEqual(session.text_at(8, 1, 14), "Description 4:")
        self.assertEqual(session.text_at(23, 1, 17), "Line 22: line 22 ")
        session.send("PageDown")
        session.wait_for_text(2, 1, "Line 23: line 23 ")
        session.send("End")
        session.wait_for_text(23, 1, "Line 100: line 100 ")
        self.assertEqual(session.text_at(2, 1, 16), "Line 79: line 79")
        session.send("Escape")
        session.wait_for(lambda: "LONG-001" in session.row(6), what="the form")

    def test_resizes_while_the_view_shows_keep_it_whole_and_keys_wait(self):
        session = self.started()
        self.find(session, "VLM0034")
        session.wait_for_text(6, 18, "VLM0034")
        self.wait_menu(session)
        form = session.cells()
        session.send("v")
        session.wait_for_text(25, 5, VIEW_KEYS)
        rows = session.screen()
        session.resize(80, 24)
        # The rows the window shows hold the record's first 23 rows of text.
        session.wait_for(lambda: session.screen()[:23] == rows[:23], what="the view in 24 rows")
        session.wait_for_text(24, 5, VIEW_KEYS)
        session.resize(79, 23)
        session.wait_for(lambda: session.row(1).startswith("velmar: make the window"),
                         what="the notice")
        session.send("Escape")  # waits until the window is large enough again
        session.resize(80, 25)
        session.wait_for(lambda: session.cells() == form, what="the form as it was")


PASTE_RECORDS = harness.catalog(["IMAGE-001", "First library"],
                                ["IMAGE-002", "Second library", "Zebrafinch quay mist"],
                                ["IMAGE-003", "Third library", "Café terrace"])


class PasteTest(unittest.TestCase):
    def paste(self, session, text):
        """Pastes `text` as tmux does for a program that asked for bracketed paste (its line ends
        sent as CR)."""
        session.tmux("set-buffer", "-b", "pasted", text)
        session.tmux("paste-buffer", "-p", "-d", "-b", "pasted", "-t", "velmar")

    def test_a_paste_into_the_find_field_is_text_and_nothing_of_it_a_key(self):
        session = harness.started(self, PROGRAM, PASTE_RECORDS, "IMAGE-001")
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        self.paste(session, "zebrafinch\nquay mist")
        session.wait_for_text(25, 12, "zebrafinch quay mist")
        session.settled_output()
        self.assertFalse(session.ended(), "its q quit nothing")
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-001", "its line end searched nothing")
        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-002")
        # A decomposed letter is the letter; a character the code page lacks is a square, and
        # the text holding it is found nowhere.
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        self.paste(session, "Cafe\u0301 \u20ac")
        session.wait_for_text(25, 12, "Café ■")
        self.assertEqual(session.bells(), 0, "the pastes fitted: no beep")
        session.send("Enter")
        session.wait_for_text(25, 5, NOT_FOUND)
        session.send("x")
        session.wait_for_menu()
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_a_paste_on_the_form_is_dropped_with_one_beep(self):
        session = harness.started(self, PROGRAM, PASTE_RECORDS, "IMAGE-001")
        session.wait_for_menu()
        screen = session.screen()
        self.paste(session, "qfpav \nx")
        session.settled_output()
        self.assertEqual(session.bells(), 1)
        self.assertEqual(session.screen(), screen, "nothing of it acted")
        self.assertFalse(session.ended())
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_field_and_view.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
