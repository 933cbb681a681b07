"""Windows of 24, 23 and 22 rows and smaller ones, end to end in tmux: in 24 rows the screen is
drawn without its row 7, in 23 rows without rows 7 and 9, in 22 rows without 7, 9 and 11 (a
status line of tmux or screen takes a row or two of a window), the rows below them higher, so each
of its rows must match the same row of an 80x25 run, but for the view of the whole record, which
uses every row; below 80x22 the notice stands, and Q or Ctrl+C there ends the program whatever it
was doing; resizes back and forth leave the screen as a fresh run draws it.

Run as: python3 test_short_window.py /path/to/velmar
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

LEFT_OUT = (7, 9, 11)  # the screen's rows windows of 24, 23 and 22 rows leave out, in order
NOTICE_START = "velmar: make the window"
ABOUT_PROMPT = "Press any key to continue..."
MORE_INFO = "MORE INFO: In addition to the RIGHT arrow key"
NOT_FOUND = "Not Found.  Press any key to continue..."
FIND_PROMPT = "Find ► "
BREAK_STATUS = 130
LONG_TEXT = "".join(chr(ord("a") + i % 26) for i in range(100))

# A hit only in the first record, so a search for it goes round the whole catalog and comes back.
ONLY_IN_FIRST = "LIGHTHOUSE KEEPER"
RECORDS = harness.catalog(
    ["IMAGE-001", "First library", "The " + ONLY_IN_FIRST.lower(), "Boats and gulls"],
    *[["IMAGE-%03d" % number, "Library %d" % number, "Title %d" % number, "." * 60]
      for number in range(2, 40)])
# Enough records that a search round it takes a while.
LARGE = RECORDS + harness.catalog(*[["FILLER", "Library", "." * 60, "." * 66]] * 20000)


def shown_rows(screen, height):
    """The screen's rows 1-25 as a window of `height` rows shows them, None for those left out;
    for 25 rows and more the window holds them as they are, centred."""
    if height < 25:
        rows = list(screen[:height])
        for row in sorted(LEFT_OUT[:25 - height]):
            rows.insert(row - 1, None)
        return rows
    top = (height - 25) // 2
    return screen[top:top + 25]


class ShortWindowTest(unittest.TestCase):
    def started(self, width, height, data=RECORDS, status_line=False):
        session = harness.started(self, PROGRAM, data, width=width, height=height,
                                  status_line=status_line)
        session.wait_for(lambda: "IMAGE-001" in "".join(session.screen()), what="the first record")
        return session

    def assert_same_screen(self, session, reference, what):
        """The screen of `session` is row for row, cell for cell, the reference run's (of any
        height), as far as the session's window shows it."""
        session.settled_output()
        reference.settled_output()
        mine = shown_rows(session.cells(), session.height)
        theirs = shown_rows(reference.cells(), reference.height)
        for row in range(25):
            if mine[row] is None:
                continue
            self.assertEqual(mine[row], theirs[row], "%s: row %d differs\n%s\n---\n%s"
                             % (what, row + 1, session.dump(), reference.dump()))

    def assert_nothing_around_the_screen(self, session):
        screen = session.screen()
        top, left = max(session.height - 25, 0) // 2, (session.width - 80) // 2
        rows = min(session.height, 25)
        self.assertEqual("".join(screen[:top] + screen[top + rows:]).strip(), "", session.dump())
        self.assertEqual("".join(row[:left] + row[left + 80:] for row in screen).strip(), "",
                         session.dump())

    def test_windows_of_24_23_and_22_rows_from_start_to_quit(self):
        # The last: tmux with its status line on in a window of 80x24, as a new user has it.
        for width, window, status_line in ((80, 24, False), (100, 24, False), (80, 23, False),
                                           (80, 22, False), (80, 24, True)):
            with self.subTest(size="%dx%d" % (width, window), status_line=status_line):
                session = self.started(width, window, status_line=status_line)
                height = session.height
                if status_line:
                    self.assertEqual(session.pane("pane_height")["pane_height"], "23")
                reference = self.started(width, 25)
                self.assertEqual(session.row(height).rstrip()[-4:], "Quit",
                                 "the menu line is last")
                self.assert_same_screen(session, reference, "the first record")
                self.assert_nothing_around_the_screen(session)
                for keys, ready, what in [
                        (["Right"], lambda s: "IMAGE-002" in s.row(6), "Next"),
                        (["a"], lambda s: ABOUT_PROMPT in s.screen()[-1], "About, page one"),
                        (["x"], lambda s: MORE_INFO in "".join(s.screen()), "About, page two"),
                        (["x"], lambda s: "IMAGE-002" in s.row(6), "the form again"),
                        (["f", "a, b", "Enter"], lambda s: NOT_FOUND in s.screen()[-1],
                         "Find with a comma"),
                        (["x"], lambda s: "Quit" in s.screen()[-1], "the first record again"),
                        (["f", LONG_TEXT], lambda s: LONG_TEXT[-40:] in s.screen()[-1],
                         "a 100-character text in the field"),
                        (["Escape", "Escape"], lambda s: "Quit" in s.screen()[-1],
                         "the field left")]:
                    for run in (session, reference):
                        run.send(*keys)
                        run.wait_for(lambda: ready(run), what=what)
                    self.assert_same_screen(session, reference, what)
                # The view of the whole record takes every row of the window: its rows of text
                # are the 25-row window's first ones, and its keys are on the last row.
                for run in (session, reference):
                    run.send("v")
                    run.wait_for(lambda: run.screen()[-1].strip().startswith("Esc Back"),
                                 what="the view")
                session.settled_output()
                reference.settled_output()
                self.assertEqual(session.cells()[:height - 1], reference.cells()[:height - 1],
                                 session.dump())
                self.assertEqual(session.cells()[height - 1], reference.cells()[24])
                for run in (session, reference):
                    run.send("Escape")
                    run.wait_for(lambda: "Quit" in run.screen()[-1], what="the form")
                self.assert_same_screen(session, reference, "the form after the view")
                # A click on the menu line's Quit, on the window's last row.
                session.send_bytes(harness.click(height, (width - 80) // 2 + 71))
                self.assertEqual(session.wait_exit(), 0)
                self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)
                self.assertEqual(session.stty_after(), session.stty_before())
                session.close()
                reference.close()

    def test_q_and_ctrl_c_at_the_notice_end_the_program_whatever_runs(self):
        def waiting_for(text):
            return lambda session: session.wait_for(
                lambda: text in "".join(session.screen()), what=repr(text))

        find = lambda session: (session.send("f"), session.send_text("a, b"),
                                waiting_for(FIND_PROMPT + "a, b")(session))
        cases = [
            ("the form", lambda session: None, "q", 0),
            ("the form", lambda session: None, "Q", 0),
            ("the form", lambda session: None, "C-c", BREAK_STATUS),
            ("the Find field", find, "q", 0),
            ("the Find field", find, "C-c", BREAK_STATUS),
            ("a wait for a key", lambda session: (session.send("a"),
                                                  waiting_for(ABOUT_PROMPT)(session)), "Q", 0),
            ("Not Found", lambda session: (session.send("f"), session.send_text("nowhere"),
                                           session.send("Enter"), waiting_for(NOT_FOUND)(session)),
             "C-c", BREAK_STATUS),
            ("a search", lambda session: (session.send("f"), session.send_text("nowhere"),
                                          session.send("Enter")), "q", 0),
            ("the record view", lambda session: (session.send("v"),
                                                 waiting_for("Back to the form")(session)),
             "q", 0),
            ("the record view", lambda session: (session.send("v"),
                                                 waiting_for("Back to the form")(session)),
             "C-c", BREAK_STATUS),
        ]
        for where, reach, key, status in cases:
            with self.subTest(where=where, key=key):
                session = self.started(80, 25, data=LARGE if where == "a search" else RECORDS)
                reach(session)
                session.resize(79, 24)
                session.wait_for(lambda: session.row(1).startswith(NOTICE_START),
                                 what="the notice")
                session.send(key)
                self.assertEqual(session.wait_exit(timeout=20), status)
                self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)
                self.assertEqual(session.stty_after(), session.stty_before())
                session.close()

    def test_other_keys_at_the_notice_wait_for_the_window_escape_included(self):
        session = self.started(80, 24)
        session.send("f")
        session.send_text("abc")
        session.wait_for_text(24, 5, FIND_PROMPT + "abc")
        session.resize(60, 24)
        session.wait_for(lambda: session.row(1).startswith(NOTICE_START), what="the notice")
        session.send("Escape")  # empties the field once it can be seen
        session.send_text("dog")
        session.send("Enter")
        session.settled_output()
        self.assertTrue(session.row(1).startswith(NOTICE_START), "nothing acted unseen")
        session.resize(80, 24)
        session.wait_for_text(24, 5, "Not Found")
        self.assertFalse(session.ended())
        session.send("Escape")
        session.wait_for(lambda: session.row(24).rstrip().endswith("Quit"), what="the menu")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_escape_at_the_notice_does_not_stop_a_running_search(self):
        # A search through a sparse run of NULs takes about two seconds; an Escape typed while
        # the notice hides it waits, the search ends unseen, and the Escape then takes the
        # "Not Found." message away: nothing was stopped.
        session = harness.Session(PROGRAM, None)
        self.addCleanup(session.close)
        harness.write_sparse_catalog(self, session.directory, 1 << 30)
        session.start()
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("f")
        session.send_text("nowhere")
        session.send("Enter")
        session.wait_for_text(25, 5, "Searching...")
        session.resize(60, 20)
        session.wait_for(lambda: session.row(1).startswith(NOTICE_START), what="the notice")
        session.send("Escape")
        time.sleep(4.0)  # the search is over by now, unseen
        session.resize(80, 25)
        session.wait_for_menu()
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-001")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_resizes_between_22_and_25_rows_and_below_leave_the_screen_as_drawn_afresh(self):
        references = {}

        def reference(width, height):
            if (width, height) not in references:
                references[width, height] = self.started(width, height)
            return references[width, height]

        sizes = [(80, 24), (80, 25), (80, 22), (60, 20), (100, 24), (80, 23), (80, 21), (120, 40),
                 (80, 24)]
        for during in ("the form", "a search"):
            session = self.started(80, 25, data=LARGE)
            for width, height in sizes:
                with self.subTest(during=during, size="%dx%d" % (width, height)):
                    if during == "a search":  # it goes round and lands on the first record
                        session.send("f")
                        session.send_text(ONLY_IN_FIRST)
                        session.send("Enter")
                        # Its note stays until a key: Ctrl+L, which changes nothing.
                        session.send("C-l")
                    session.resize(width, height)
                    if height < 22:
                        session.wait_for(lambda: session.row(1).startswith(NOTICE_START),
                                         timeout=20, what="the notice")
                        continue
                    menu_row = min(height, 25 + (height - 25) // 2)
                    session.wait_for(lambda: session.row(menu_row).rstrip().endswith("Quit"),
                                     timeout=20, what="the menu line")
                    self.assert_same_screen(session, reference(width, height), during)
                    self.assert_nothing_around_the_screen(session)
            session.send("q")
            self.assertEqual(session.wait_exit(), 0)
            session.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_short_window.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
