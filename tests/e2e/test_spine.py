"""The program's spine end to end: start-up, stepping through records, keys that do nothing,
quitting, the start-up failures, ending by signal and a window that is too small.

Run as: python3 test_spine.py /path/to/velmar
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

BLUE, LIGHT_GREY, BRIGHT_WHITE = 1, 7, 15

# Exit status after a data file that could not be opened.
OPEN_FAILURE_STATUS = 1

OPEN_FAILURE = "Cannot read VELMAR.DAT: %s.  Press any key to continue..."
EMPTY_CATALOG = "VELMAR.DAT holds no records.  Press any key to continue..."


THREE_RECORDS = harness.catalog(
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
    ["IMAGE-002", "Second library", "A field of poppies"],
    ["IMAGE-003", "Third library", "Mountains in snow", "Line one", "Line two"],
)


class SpineTest(unittest.TestCase):
    def session(self, data, **options):
        session = harness.started(self, PROGRAM, data, **options)
        return session

    def started(self, data=THREE_RECORDS):
        session = self.session(data)
        session.wait_for_text(6, 18, "IMAGE-001")
        return session

    def assert_restored(self, session):
        self.assertEqual(session.stty_after(), session.stty_before())
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)

    def assert_ends_naming_the_reason(self, session, reason):
        """After the key: status 1, the terminal restored, two tones, and on the normal screen
        the line on standard error (read before the pane is let go)."""
        session.wait_for(session.ended, what="the program to end")
        self.assertEqual(session.row(1).rstrip(), "velmar: VELMAR.DAT: " + reason)
        self.assertEqual(session.wait_exit(), OPEN_FAILURE_STATUS)
        self.assertEqual(session.bells(), 2)  # the two tones, each a bell here
        self.assert_restored(session)

    def test_start_up_shows_the_form_the_first_record_and_the_menu(self):
        session = self.started()
        self.assertEqual(session.text_at(3, 9, 14), "VELMAR CATALOG")
        self.assertEqual(session.text_at(8, 20, 13), "First library")
        self.assertEqual(session.text_at(10, 13, 17), "A harbour at dawn")
        self.assertEqual(session.text_at(14, 7, 15), "Boats and gulls")
        self.assertEqual(session.text_at(1, 3, 3), "┌──")
        self.assertEqual(session.text_at(25, harness.MENU_COLUMN, len(harness.MENU)), harness.MENU)
        self.assertEqual(session.pane("cursor_flag")["cursor_flag"], "0")
        # The command letters F N P A Q (and the blanks that lead up to them) are bright white.
        bright = {5, 6, 7, 31, *range(42, 48), *range(52, 58), *range(65, 71)}
        menu = session.cells()[24]
        for column in range(5, 74):
            cell = menu[column - 1]
            expected = BRIGHT_WHITE if column in bright else LIGHT_GREY
            self.assertEqual((cell.foreground, cell.background, cell.blink),
                             (expected, BLUE, False), "row 25 column %d" % column)
        self.assertEqual(session.cell(12, 40), harness.Cell(" ", LIGHT_GREY, BLUE, False))

    def test_next_keys_step_forward_and_wrap_after_the_last(self):
        session = self.started()
        for key, image in [("Right", "IMAGE-002"), ("Space", "IMAGE-003"), ("Enter", "IMAGE-001"),
                           ("KPEnter", "IMAGE-002"), ("Right", "IMAGE-003")]:
            session.send(key)
            session.wait_for_text(6, 18, image)
        # The shorter record left no trace of the longer one before it.
        self.assertEqual(session.text_at(14, 7, 15), "Line one       ")
        self.assertEqual(session.bells(), 0)

    def test_keys_without_a_command_only_beep(self):
        session = self.started()
        before = session.screen()
        session.send("x")
        session.send("F2")
        session.send_bytes(b"\x1b[1;5C")  # Ctrl+Right
        session.send("Escape")  # alone: Escape once the escape delay has passed
        session.wait_for(lambda: session.bells() == 4, what="four beeps")
        self.assertEqual(session.screen(), before)

    def test_quit_ends_with_status_0_and_the_terminal_as_it_was(self):
        session = self.started()
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)
        self.assert_restored(session)

    def test_missing_data_file_shows_the_message_and_ends_after_a_key(self):
        session = self.session(None)
        session.wait_for_text(2, 4, "║ Velmar found no catalog: VELMAR.DAT is not in the current directory.")
        self.assertEqual(session.text_at(8, 1, 33), "     Press any key to continue...")
        self.assertNotIn("VELMAR CATALOG", "".join(session.screen()))
        session.send("x")
        self.assert_ends_naming_the_reason(session, "No such file or directory")

    def test_a_data_file_that_cannot_be_opened_is_reported_and_named_on_standard_error(self):
        for what, make, reason in [("a directory", os.mkdir, "Is a directory"),
                                   ("a FIFO", os.mkfifo, "not a regular file")]:
            with self.subTest(what):
                session = harness.Session(PROGRAM, None)
                self.addCleanup(session.close)
                make(os.path.join(session.directory, "VELMAR.DAT"))
                session.start()
                session.wait_for_text(25, 5, OPEN_FAILURE % reason)
                self.assertEqual(session.cell(25, 5).foreground, BRIGHT_WHITE)
                self.assertEqual("".join(session.screen()[:24]).strip(), "")
                session.send("x")
                self.assert_ends_naming_the_reason(session, reason)

    def test_empty_data_file_reports_and_then_runs_the_loop(self):
        session = self.session(b"")
        session.wait_for_text(25, 5, EMPTY_CATALOG)
        self.assertEqual(session.text_at(3, 9, 14), "VELMAR CATALOG")
        self.assertEqual(session.cell(25, 5).foreground, BRIGHT_WHITE)
        session.send("x")
        session.wait_for_menu()
        session.send("Q")
        self.assertEqual(session.wait_exit(), 0)
        self.assert_restored(session)

    def test_sigterm_ends_the_program_with_the_terminal_restored(self):
        session = self.started()
        session.kill(signal.SIGTERM)
        self.assertEqual(session.wait_exit(), 128 + signal.SIGTERM)
        self.assert_restored(session)

    def test_suspend_gives_the_terminal_back_and_resume_redraws_once(self):
        # Ctrl+Z stops the program from inside, SIGTSTP from outside: either way one resume takes
        # the screen once and draws it once.
        for way in ("Ctrl+Z", "SIGTSTP"):
            with self.subTest(way=way):
                session = self.started()
                if way == "Ctrl+Z":
                    session.send("C-z")
                else:
                    session.kill(signal.SIGTSTP)
                self.assertEqual(session.wait_suspended(), session.stty_before())
                self.assertEqual(session.pane(*harness.TERMINAL_MODES), harness.MODES_AT_REST)
                before_resume = len(session.settled_output())
                session.resume()
                session.wait_for_text(3, 9, "VELMAR CATALOG")
                self.assertEqual(session.pane("alternate_on")["alternate_on"], "1")
                session.send("Right")
                session.wait_for_text(6, 18, "IMAGE-002")
                after_resume = session.settled_output()[before_resume:]
                self.assertEqual(after_resume.count(b"\x1b[?1049h"), 1)
                self.assertEqual(after_resume.count("VELMAR CATALOG".encode()), 1)
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                self.assert_restored(session)
                session.close()

    def test_small_window_shows_a_notice_and_the_form_comes_back(self):
        session = self.started()
        session.resize(60, 20)
        session.wait_for(lambda: session.row(1).startswith("velmar: make the window at least"),
                         what="the notice")
        self.assertEqual("".join(session.screen()[2:]).strip(), "")
        session.send("Right")  # kept until the screen can be seen again
        time.sleep(0.2)
        self.assertTrue(session.row(1).startswith("velmar: make"), "nothing acted unseen")
        session.resize(100, 30)
        # The screen stands in the middle of the larger window: 2 rows and 10 columns in.
        session.wait_for_text(8, 28, "IMAGE-002")
        self.assertEqual(session.text_at(5, 19, 14), "VELMAR CATALOG")
        screen = session.screen()
        self.assertEqual([row[:10].strip() + row[90:].strip() for row in screen], [""] * 30)
        self.assertEqual("".join(screen[:2] + screen[27:]).strip(), "")
        self.assertEqual(session.cell(28, 50).background, -1)
        self.assertEqual(session.cell(27, 11).background, BLUE)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_spine.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
