"""The list of records end to end in tmux: L opens it on the current record, the keys, the wheel
and clicks move its cursor and open a record, and every way out leaves the form as it was; the
filter counts its hits, says where each stands and marks the text, field by field; a filter of a
catalog of gigabytes shows what it found so far and Esc stops, clears, then leaves; a filter that
every record of 200 MB holds keeps its memory bound; Go to, window sizes from too small to past
the largest, keys typed meanwhile and a catalog that grows and shrinks under the list; and Go to
and Backspace given bad input on the form, also while the count of the records runs.

Run as: python3 test_list.py /path/to/velmar
"""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

RECORDS = 300
GO_TO_PROMPT = "Go to record ► "
FILTER_PROMPT = "Filter ► "
TOO_SMALL = "velmar: make the window at least 80 columns by 22 rows"
# The data's own escape sequence and bell, which must reach the terminal as glyphs only.
CONTROLS_TITLE = "Bell \x07 and \x1b]0;PWNED\x07 » quoted «"
# (number, where) of the records that hold "harbour", in catalog order.
HARBOUR = [(12, "Lib"), (40, "Title"), (41, "Title"), (75, "D1"), (120, "D8"), (160, "L12"),
           (200, "Mark"), (250, "Img")]


def list_catalog(extra=()):
    """RECORDS records, IMAGE-001 on, with "harbour" in a line of each kind (HARBOUR), and the
    data's controls in record 10's title; then the records `extra`. A marker line may hold text."""
    records = []
    for number in range(1, RECORDS + 1):
        records.append(["IMAGE-%03d" % number, "Library %d" % number, "Title of %d" % number])
    records[9][2] = CONTROLS_TITLE
    records[11][1] = "Harbour Library"
    records[39][2] = "The harbour at dusk"
    records[40][2] = "Harbour lights"
    records[74] += ["boats in the HARBOUR"]
    records[119] += [""] * 7 + ["the harbour wall"]
    records[159] += [""] * 8 + ["a twelfth line that goes on for a long while, past every column "
                                "of the list, before it names the harbour lights"]
    records[249][0] = "HARBOUR-250"
    data = harness.catalog(*records, *extra)
    return data.replace(b"Title of 200\r\n'PA\r\n", b"Title of 200\r\n'PA harbour\r\n")


def number_in(text):
    """The record number a row of the list starts with; 0 for "..." or none."""
    first = text.split()[0] if text.split() else ""
    return int(first.replace(",", "")) if first.replace(",", "").isdigit() else 0


class ListTest(unittest.TestCase):
    def started(self, catalog=None, width=80, height=25):
        session = harness.Session(PROGRAM, list_catalog() if catalog is None else catalog,
                                  width=width, height=height)
        self.addCleanup(session.close)
        session.start()
        self.wait_form(session, "IMAGE-001")
        return session

    # --- what the list shows -----------------------------------------------------------------

    def open_list(self, session):
        session.send("l")
        session.wait_for(lambda: session.row(1).startswith("No."), what="the list")

    def cursor_rows(self, session):
        """The rows of the list whose cells all stand in the form's colours inverted."""
        cells = session.cells()
        return [row for row in range(2, session.height)
                if all(cell.background == 7 for cell in cells[row - 1])]

    def cursor_number(self, session):
        rows = self.cursor_rows(session)
        return number_in(session.row(rows[0])) if len(rows) == 1 else None

    def wait_place(self, session, first, cursor):
        """Waits until the first row shows record `first` and the cursor stands on `cursor`."""
        session.wait_for(lambda: (number_in(session.row(2)), self.cursor_number(session)) ==
                         (first, cursor), what="rows from %d, the cursor on %d" % (first, cursor))

    def wait_header(self, session, text):
        session.wait_for(lambda: session.row(1).rstrip().endswith(text), what=repr(text))

    def wait_form(self, session, image):
        """Waits for the form with `image`, and its menu line on the last row."""
        menu = harness.MENU_ROW.rstrip()
        session.wait_for(lambda: session.text_at(6, 18, len(image)) == image and
                         session.row(session.height).startswith(menu),
                         what="the form with " + image)

    def wait_bells(self, session, count):
        session.wait_for(lambda: session.bells() == count, what="%d beeps" % count)

    def assert_colours(self, session, cursor_row):
        """Header 15 on 1; the cursor row 1 on 7 and every other row of records 7 on 1."""
        cells = session.cells()
        self.assertEqual({(c.foreground, c.background) for c in cells[0]}, {(15, 1)})
        for row in range(2, session.height):
            colours = {(c.foreground, c.background) for c in cells[row - 1]}
            self.assertEqual(colours, {(1, 7)} if row == cursor_row else {(7, 1)}, "row %d" % row)

    # --- the list and its keys ---------------------------------------------------------------

    def test_the_list_opens_on_the_record_and_its_keys_move_open_and_leave(self):
        for height in (25, 24):
            with self.subTest(height=height):
                session = self.started(height=height)
                page = height - 2
                for _ in range(4):
                    session.send("Right")
                self.wait_form(session, "IMAGE-005")
                form = session.cells()
                self.open_list(session)
                self.wait_header(session, "Records 5-%d of 300" % (4 + page))
                self.assertEqual(self.cursor_rows(session), [2])
                self.assert_colours(session, 2)
                self.assertEqual(session.row(height).rstrip(),
                                 "      Enter Open     F Filter     G Go to     V View     "
                                 "P Print     Esc Back")
                # (key, the first row's record, the cursor's): a page moves both.
                wheel_down, wheel_up = harness.sgr_mouse(65, 10, 10), harness.sgr_mouse(64, 10, 10)
                moves = [("Down", 5, 6), ("PageDown", 5 + page, 6 + page), ("PageUp", 5, 6),
                         ("End", 301 - page, 300), ("PageUp", 301 - 2 * page, 300 - page),
                         ("Home", 1, 1), (wheel_down, 1, 4), (wheel_up, 1, 1)]
                for key, first, cursor in moves:
                    if isinstance(key, bytes):
                        session.send_bytes(key)
                    else:
                        session.send(key)
                    self.wait_place(session, first, cursor)
                self.assert_colours(session, 2)
                # A click picks a row, a second click opens it; Backspace goes back from it.
                session.send_bytes(harness.click(8, 10))
                self.wait_place(session, 1, 7)
                session.send_bytes(harness.click(8, 10))
                self.wait_form(session, "IMAGE-007")
                session.send("BSpace")
                self.wait_form(session, "IMAGE-005")
                self.assertEqual(session.cells(), form)
                # Every way out shows the form as it was, however the list was moved.
                for leave in ("l", "Tab", "q", "Escape"):
                    self.open_list(session)
                    session.send("Down", "PageDown", "End", "Up")
                    self.wait_place(session, 301 - page, 299)
                    session.send(leave)
                    self.wait_form(session, "IMAGE-005")
                    self.assertEqual(session.cells(), form, "left by " + leave)
                # Enter opens the cursor's record, and Next goes on from it.
                self.open_list(session)
                session.send("Down", "Down", "Enter")
                self.wait_form(session, "IMAGE-007")
                session.send("Right")
                self.wait_form(session, "IMAGE-008")
                self.assertEqual(session.bells(), 0)
                session.close()

    # --- the filter --------------------------------------------------------------------------

    def filter_for(self, session, text, tabs=0, paste=False):
        session.send("f")
        session.wait_for_text(session.height, 5, FILTER_PROMPT)
        if paste:
            session.tmux("set-buffer", "-b", "pasted", "--", text)
            session.tmux("paste-buffer", "-p", "-d", "-b", "pasted", "-t", "velmar")
        else:
            session.send_text(text)
        for _ in range(tabs):
            session.send("Tab")
        session.send("Enter")

    def clear_filter(self, session):
        session.send("Escape")
        session.wait_for(lambda: "Records " in session.row(1), what="the whole catalog again")

    def test_a_filter_counts_its_hits_says_where_they_stand_and_marks_the_text(self):
        session = self.started()
        session.send("g")
        session.send_text("50")
        session.send("Enter")
        self.wait_form(session, "IMAGE-050")
        self.open_list(session)
        # Tab in the field chooses where to look, the header says which, the text stays.
        session.send("f")
        self.wait_header(session, "Filter: Tab looks in any line")
        session.send_text("harbour")
        for shown in ("the image name", "the library name", "the title", "the description",
                      "lines 12 and later", "any line"):
            session.send("Tab")
            self.wait_header(session, "Filter: Tab looks in " + shown)
            self.assertEqual(session.row(25).rstrip(), "    " + FILTER_PROMPT + "harbour")
        session.send("Escape", "Escape")
        session.wait_for(lambda: session.row(25).startswith("      Enter Open"), what="the keys")
        # Any line: every hit a row, in order, where it stands, the text marked; the cursor on
        # the first at or after record 50.
        self.filter_for(session, "harbour")
        self.wait_header(session, '8 records hold "HARBOUR"')
        rows, cells = session.screen(), session.cells()
        self.assertEqual([(number_in(rows[i + 1]), rows[i + 1][34:39].strip())
                          for i in range(len(HARBOUR))], HARBOUR)
        self.assertEqual(rows[len(HARBOUR) + 1].strip(), "")
        self.assertEqual(self.cursor_rows(session), [5])
        for index, row in enumerate(rows[1:len(HARBOUR) + 1]):
            at = row.upper().find("HARBOUR")
            marked = [c.foreground for c in cells[index + 1][at:at + 7]]
            on_cursor = index + 2 == 5
            self.assertEqual(marked, [4 if on_cursor else 14] * 7, row)
            self.assertEqual(cells[index + 1][at - 1].foreground, 1 if on_cursor else 7, row)
        self.assertTrue(rows[6][40:].startswith("»"), "line 12 cut in front of the text")
        self.assertIn("harbour lights", rows[6])
        self.assertIn("'PA harbour", rows[7])
        # Enter opens the hit; N goes on by the search's rules.
        session.send("Enter")
        self.wait_form(session, "IMAGE-075")
        for image in ("IMAGE-120", "IMAGE-160", "IMAGE-200"):
            session.send("n")
            self.wait_form(session, image)
        # Each field choice, its count.
        self.open_list(session)
        for tabs, count, where in [(1, "1 record holds", " in the image name"),
                                   (2, "1 record holds", " in the library name"),
                                   (3, "2 records hold", " in the title"),
                                   (4, "2 records hold", " in the description"),
                                   (5, "1 record holds", " in lines 12 and later")]:
            self.filter_for(session, "harbour", tabs)
            self.wait_header(session, '%s "HARBOUR"%s' % (count, where))
            self.clear_filter(session)
        # No hit: an empty list, and Enter beeps.
        self.filter_for(session, "zzqx")
        self.wait_header(session, '0 records hold "ZZQX"')
        self.assertEqual([row.strip() for row in session.screen()[1:24]], [""] * 23)
        session.send("Enter")
        self.wait_bells(session, 1)
        self.clear_filter(session)
        # The data's controls and » as glyphs, in the text pasted and in the row; none of them
        # reaches the terminal as the byte itself.
        self.filter_for(session, "\u2190]0;pwned\u2022 \u00bb", paste=True)
        self.wait_header(session, '1 record holds "←]0;PWNED• »"')
        self.assertEqual(session.row(2)[34:],
                         "Title Bell • and ←]0;PWNED• » quoted «".ljust(46))
        marked = [c.foreground for c in session.cells()[1][51:63]]
        self.assertEqual(marked, [4] * 12)
        self.assertNotIn(b"PWNED\x07", session.settled_output())
        self.assertNotIn(b"\x1b]0;", session.output())
        self.assertEqual(session.bells(), 1)
        self.clear_filter(session)
        session.send("Escape")
        self.wait_form(session, "IMAGE-200")

    def test_a_long_filter_shows_what_it_found_and_esc_stops_clears_then_leaves(self):
        # 40 hits, a record whose line is a sparse hole of 4 GiB (seconds to read through, where
        # Esc comes a fraction of a second after the filter began), then 40 hits more.
        session = harness.Session(PROGRAM, None)
        self.addCleanup(session.close)
        hits = [["IMAGE-%03d" % n, "Library %d" % n, "Harbour %d" % n] for n in range(1, 41)]
        harness.write_sparse_catalog(self, session.directory, 4 << 30, hits, hits, "HOLE")
        session.start()
        self.wait_form(session, "IMAGE-001")
        form = session.cells()
        self.open_list(session)
        began = time.monotonic()
        self.filter_for(session, "harbour")
        self.wait_header(session, "40 so far...")
        self.assertEqual(number_in(session.row(24)), 23)
        # Keys act while the filter reads on.
        session.send("Down", "Down")
        self.wait_place(session, 1, 3)
        self.assertTrue(session.row(1).endswith("40 so far..."))
        self.assertLess(time.monotonic() - began, 4.0)
        session.send("Escape")
        self.wait_header(session, '40 records hold "HARBOUR" (stopped)')
        self.wait_place(session, 1, 3)
        self.clear_filter(session)
        self.wait_header(session, "Records 3-25 of ...")
        self.wait_place(session, 3, 3)
        session.send("Escape")
        self.wait_form(session, "IMAGE-001")
        self.assertEqual(session.cells(), form)
        self.assertEqual(session.bells(), 0)

    def test_a_filter_every_record_of_200_mb_holds_keeps_its_memory_bound(self):
        session = harness.Session(PROGRAM, None)
        self.addCleanup(session.close)
        block = b"".join(b"IMAGE-%07d\r\nLib\r\nEvery one\r\n'PA\r\n" % n for n in range(4096))
        blocks = (200 << 20) // len(block)
        with open(os.path.join(session.directory, "VELMAR.DAT"), "wb") as data:
            for _ in range(blocks):
                data.write(block)
        total = "{:,}".format(blocks * 4096)
        session.start()
        session.wait_for_text(6, 18, "IMAGE-0000000")
        self.open_list(session)
        self.wait_header(session, "of " + total)
        pid = session.program_pid()

        def peak():
            with open("/proc/%d/status" % pid) as status:
                return int(re.search(r"VmHWM:\s*(\d+)", status.read()).group(1))

        before = peak()
        self.filter_for(session, "every")
        self.wait_header(session, '%s records hold "EVERY"' % total)
        # The last hit, found again from the mark before it.
        session.send("End")
        session.wait_for(lambda: number_in(session.row(24)) == blocks * 4096, what="the last")
        self.assertLess(peak() - before, 8 * 1024, "KiB more at the peak")

    # --- Go to, the window's size, and a catalog that changes --------------------------------

    def test_go_to_resizes_and_a_changing_catalog_while_the_list_shows(self):
        session = self.started()
        form = session.cells()
        self.open_list(session)
        session.send("g")
        session.wait_for_text(25, 5, GO_TO_PROMPT)
        session.send_text("150")
        session.send("Enter")
        self.wait_place(session, 128, 150)
        session.send("g")
        session.send_text("301")
        session.send("Enter")
        self.wait_bells(session, 1)
        self.assertEqual(session.row(25).rstrip(), "    " + GO_TO_PROMPT + "301")
        session.send("Escape", "Escape")
        session.wait_for(lambda: session.row(25).startswith("      Enter Open"), what="the keys")
        # Too small: the notice, the keys typed meanwhile acting once the list is back.
        session.resize(70, 20)
        session.wait_for(lambda: session.row(1).startswith(TOO_SMALL), what="the notice")
        session.send("Down", "Down", "Down")
        session.resize(80, 25)
        self.wait_place(session, 131, 153)
        # The largest list fills its window; a larger window shows it in the middle.
        session.resize(250, 100)
        session.send("Up", "Up", "Down")
        self.wait_place(session, 131, 152)
        self.assertTrue(session.row(1).endswith("Records 131-228 of 300"), session.row(1))
        self.assertEqual(number_in(session.row(99)), 228)
        session.resize(300, 120)
        session.wait_for(lambda: session.text_at(11, 26, 3) == "No.", what="the list centred")
        cells = session.cells()
        self.assertEqual((cells[10][24].background, cells[10][25].background), (-1, 1))
        self.assertEqual(session.text_at(109, 26, 5), "  228")
        self.assertEqual(session.text_at(110, 26, 12), "      Enter ")
        # A shorter window keeps the cursor in view.
        session.resize(80, 22)
        self.wait_place(session, 133, 152)
        session.resize(80, 25)
        self.wait_place(session, 133, 152)
        # Records appended: End reaches them and the count takes them in.
        appended = [["NEW-%02d" % n] for n in range(1, 21)]
        path = os.path.join(session.directory, "VELMAR.DAT")
        with open(path, "ab") as data:
            data.write(harness.catalog(*appended))
        session.send("End")
        self.wait_place(session, 298, 320)
        self.wait_header(session, "Records 298-320 of 320")
        self.assertEqual(session.text_at(24, 7, 6), "NEW-20")
        # Cut to 10 records: the cursor on the last that is left.
        with open(path, "r+b") as data:
            data.truncate(list_catalog().index(b"IMAGE-011"))
        session.send("C-l")
        session.wait_for(lambda: self.cursor_number(session) == 10, what="the cursor on 10")
        self.wait_header(session, "Records 1-10 of 10")
        self.assertEqual(self.cursor_rows(session), [11])
        session.send("Escape")
        self.wait_form(session, "IMAGE-001")
        self.assertEqual(session.cells(), form)
        session.send("Right")
        self.wait_form(session, "IMAGE-002")
        self.assertEqual(session.bells(), 1)


class GoToAndBackTest(unittest.TestCase):
    """Go to and Backspace on the form, given bad input."""

    def test_go_to_typed_fast_pasted_too_long_and_backspace_typed_ahead(self):
        session = harness.started(self, PROGRAM, list_catalog(), "IMAGE-001")
        session.send_text("g1,2 3\r")
        session.wait_for_text(6, 18, "IMAGE-123")
        session.send("g")
        session.wait_for_text(25, 5, GO_TO_PROMPT)
        session.tmux("set-buffer", "-b", "pasted", "2 4 0")
        session.tmux("paste-buffer", "-p", "-d", "-b", "pasted", "-t", "velmar")
        session.wait_for_text(25, 5, GO_TO_PROMPT + "2 4 0")
        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-240")
        # Past 20 characters each digit beeps; a number past the end beeps and stays.
        session.send("g")
        session.send_text("1234567890" * 2 + "12345")
        session.wait_for(lambda: session.bells() == 5, what="five beeps")
        self.assertEqual(session.row(25).rstrip(), "    " + GO_TO_PROMPT + "1234567890" * 2)
        session.send("Enter")
        session.wait_for(lambda: session.bells() == 6, what="the beep")
        self.assertEqual(session.row(25).rstrip(), "    " + GO_TO_PROMPT + "1234567890" * 2)
        session.send("Escape", "Escape")
        session.wait_for_menu()
        # 35 jumps typed at once, then 40 Backspaces: the 32 places kept, then 8 beeps.
        session.send_text("".join("g%d\r" % number for number in range(1, 36)))
        session.wait_for_text(6, 18, "IMAGE-035")
        session.send(*["BSpace"] * 40)
        session.wait_for(lambda: session.bells() == 14, what="eight beeps more")
        session.wait_for_text(6, 18, "IMAGE-003")
        session.wait_for_menu()

    def test_the_count_is_right_after_the_catalog_grows_and_shrinks_while_it_runs(self):
        # A sparse hole of 256 MiB in record 101: the count takes a while over it.
        session = harness.Session(PROGRAM, None)
        self.addCleanup(session.close)
        path = harness.write_sparse_catalog(
            self, session.directory, 256 << 20, [["IMAGE-%03d" % n] for n in range(1, 101)],
            [["IMAGE-%03d" % n] for n in range(102, 201)], "HOLE")
        size = os.path.getsize(path)
        session.start()
        session.wait_for_text(6, 18, "IMAGE-001")

        def go_to(number):
            session.send("g")
            session.wait_for_text(25, 5, GO_TO_PROMPT)
            session.send_text(str(number))
            session.send("Enter")

        def count_under_way():
            session.send("v")
            session.wait_for(lambda: session.row(1).startswith("Record "), what="the view")
            under_way = session.row(1).startswith("Record 5 of ...")
            session.send("Escape")
            session.wait_for_menu()
            return under_way

        go_to(5)
        session.wait_for_text(6, 18, "IMAGE-005")
        self.assertTrue(count_under_way())
        with open(path, "ab") as data:
            data.write(harness.catalog(*[["NEW-%02d" % n] for n in range(1, 11)]))
        go_to(210)
        session.wait_for_text(6, 18, "NEW-10", timeout=20)
        session.wait_for_menu()
        go_to(211)
        session.wait_for(lambda: session.bells() == 1, what="the beep")
        session.send("Escape", "Escape")
        session.wait_for_menu()
        # Cut back while the count for the grown catalog runs.
        go_to(5)
        with open(path, "ab") as data:
            data.write(harness.catalog(["NEW-11"]))
        session.wait_for_text(6, 18, "IMAGE-005")
        self.assertTrue(count_under_way())
        with open(path, "r+b") as data:
            data.truncate(size)
        go_to(200)
        session.wait_for_text(6, 18, "IMAGE-200", timeout=20)
        session.wait_for_menu()
        go_to(201)
        session.wait_for(lambda: session.bells() == 2, what="the beep")
        self.assertEqual(session.row(25).rstrip(), "    " + GO_TO_PROMPT + "201")
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-200")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
