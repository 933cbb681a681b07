"""The mouse, a larger or smaller window, the browsing keys beyond the arrows and the idle
program, end to end in tmux: mouse reports go into the pane as the raw bytes a terminal sends.

Run as: python3 test_mouse_and_window.py /path/to/velmar
"""

import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

ABOUT_PROMPT = "Press any key to continue..."
FIND_PROMPT = "Find ► "
# The second About page's first line of text, on row 19 from column 7.
MORE_INFO = "MORE INFO: In addition to the RIGHT arrow key"

# Records of 300 bytes: Previous steps back one record, Last reaches the last.
FILLER = ["." * 60] * 3 + ["." * 85]
SIX_RECORDS = harness.catalog(*[["IMAGE-%03d" % number, "Library %d" % number] + FILLER
                                for number in range(1, 7)])
assert len(SIX_RECORDS) == 6 * 300

WHEEL_UP, WHEEL_DOWN, MOVE = 64, 65, 32

FIND, FIND_NEXT, ABOUT, QUIT = (harness.menu_columns(command) for command in (
    "Find Record...", "Find Next Record", "About...", "Quit"))

# How long an idle program is watched for wake-ups.
IDLE_SECONDS = 3.0


def switches(pid):
    """Voluntary and involuntary context switches of the process so far."""
    counts = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name.endswith("ctxt_switches"):
                counts[name] = int(value)
    return counts


class MouseAndWindowTest(unittest.TestCase):
    def started(self, width=harness.WIDTH, height=harness.HEIGHT, data=SIX_RECORDS, **options):
        session = harness.started(self, PROGRAM, data, width=width, height=height, **options)
        self.top, self.left = (height - 25) // 2, (width - 80) // 2
        self.wait_for_image(session, "IMAGE-001")
        return session

    def wait_for_image(self, session, image):
        """Waits until the form shows `image`, wherever the screen stands in the window."""
        session.wait_for_text(self.top + 6, self.left + 18, image)

    def assert_quiet_and_unchanged(self, session, before):
        session.settled_output()
        self.assertEqual(session.screen(), before)
        self.assertEqual(session.bells(), 0)

    def test_mouse_modes_are_on_while_running_and_off_after_every_way_out(self):
        ways = {
            "quit": lambda session: session.send("q"),
            "a click on Quit": lambda session: session.send_bytes(harness.click(25, 71)),
            "SIGTERM": lambda session: session.kill(signal.SIGTERM),
            "SIGINT": lambda session: session.kill(signal.SIGINT),
        }
        for way, end in ways.items():
            with self.subTest(way=way):
                session = self.started()
                self.assertEqual(session.pane("mouse_any_flag", "mouse_sgr_flag"), harness.MOUSE_ON)
                end(session)
                session.wait_exit()
                self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)
                self.assertEqual(session.stty_after(), session.stty_before())
                session.close()
        with self.subTest(way="the missing-file message"):
            session = harness.started(self, PROGRAM, None)
            session.wait_for_text(8, 6, ABOUT_PROMPT)
            self.assertEqual(session.pane("mouse_any_flag", "mouse_sgr_flag"), harness.MOUSE_ON)
            session.send_bytes(harness.sgr_mouse(0, 3, 3))  # a press is the key it waits for
            self.assertEqual(session.wait_exit(), 1)
            self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)

    def test_suspending_by_ctrl_z_or_sigtstp_leaves_the_mouse_and_takes_it_back(self):
        for way in ("Ctrl+Z", "SIGTSTP"):
            with self.subTest(way=way):
                session = self.started()
                session.send("Right")
                self.wait_for_image(session, "IMAGE-002")
                if way == "Ctrl+Z":
                    session.send("C-z")
                else:
                    session.kill(signal.SIGTSTP)
                self.assertEqual(session.wait_suspended(), session.stty_before())
                self.assertEqual(session.pane(*harness.TERMINAL_MODES), harness.MODES_AT_REST)
                session.resume()
                session.wait_for(lambda: session.pane("mouse_any_flag", "mouse_sgr_flag")
                                 == harness.MOUSE_ON, what="the mouse taken back")
                self.wait_for_image(session, "IMAGE-002")
                session.send_bytes(harness.sgr_mouse(WHEEL_DOWN, 12, 40))
                self.wait_for_image(session, "IMAGE-003")
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)
                session.close()

    def test_the_wheel_steps_one_record_a_step(self):
        session = self.started()
        session.send_bytes(harness.sgr_mouse(WHEEL_DOWN, 12, 40) * 2)
        self.wait_for_image(session, "IMAGE-003")
        session.send_bytes(harness.sgr_mouse(WHEEL_UP, 1, 1))
        self.wait_for_image(session, "IMAGE-002")
        # The legacy form from a terminal that ignores the SGR mode does the same.
        session.send_bytes(b"\x1b[M" + bytes([32 + WHEEL_DOWN, 32 + 40, 32 + 12]))
        self.wait_for_image(session, "IMAGE-003")
        self.assertEqual(session.bells(), 0)

    def test_releases_moves_and_presses_off_the_commands_do_nothing_silently(self):
        session = self.started()
        before = session.screen()
        session.send_bytes(
            harness.sgr_mouse(0, 12, 40) + harness.sgr_mouse(0, 12, 40, release=True) +
            harness.sgr_mouse(MOVE, 12, 41) + harness.sgr_mouse(MOVE + 3, 25, 71) +
            harness.sgr_mouse(0, 25, 74) + harness.sgr_mouse(0, 24, 71) +
            harness.sgr_mouse(2, 25, 71) + harness.sgr_mouse(66, 12, 40) +
            b"\x1b[M#\x67\x39")  # a legacy release over Quit
        self.assert_quiet_and_unchanged(session, before)
        self.assertFalse(session.ended())

    def test_clicks_on_the_menu_act_as_its_letters(self):
        session = self.started()
        # About: a press or a wheel step leaves each page.
        session.send_bytes(harness.click(25, ABOUT[0]))
        session.wait_for_text(25, 28, ABOUT_PROMPT)
        session.send_bytes(harness.click(10, 10))
        session.wait_for_text(19, 7, MORE_INFO)
        session.send_bytes(harness.sgr_mouse(WHEEL_DOWN, 10, 10))
        session.wait_for_menu()
        self.wait_for_image(session, "IMAGE-001")
        # Find Record...: at the prompt mouse reports type nothing and are no keys.
        session.send_bytes(harness.click(25, FIND[0]))
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send_bytes(harness.click(25, FIND_NEXT[0] + 4) +
                           harness.sgr_mouse(WHEEL_DOWN, 3, 3) + b"\x1b[M !!")
        session.send_text("Library 4")
        session.wait_for_text(25, 12, "Library 4")
        self.assertEqual(session.text_at(25, 12, 12), "Library 4   ")
        session.send("Enter")
        self.wait_for_image(session, "IMAGE-004")
        # Find Next Record goes round to the same record, the only one that holds the text, and
        # says so until the next press, which acts as usual.
        session.send_bytes(harness.click(25, FIND_NEXT[1]))
        session.wait_for_text(25, 5, "Only this record holds the text.")
        self.wait_for_image(session, "IMAGE-004")
        # A text no record holds: the message waits for a press.
        session.send_bytes(harness.click(25, FIND[0]))
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send_text("tulips")
        session.send("Enter")
        session.wait_for_text(25, 5, "Not Found.")
        session.send_bytes(harness.sgr_mouse(0, 1, 1))
        session.wait_for_menu()
        self.wait_for_image(session, "IMAGE-001")
        session.send_bytes(harness.click(25, QUIT[1]))
        self.assertEqual(session.wait_exit(), 0)

    def test_a_report_cut_into_pieces_never_becomes_typing(self):
        session = self.started()
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        report = harness.sgr_mouse(WHEEL_DOWN, 22, 71)
        for cut in (2, 3, 6, len(report) - 1):
            session.send_bytes(report[:cut])
            session.send_bytes(report[cut:])
        session.send_text("x")
        session.wait_for_text(25, 12, "x")
        self.assertEqual(session.text_at(25, 12, 10), "x         ")

    def test_a_report_cut_by_the_escape_delay_and_never_finished_leaves_the_next_key_alone(self):
        # Its digits come too late and without the final M or m: they are dropped, and the key
        # after them acts, whether its first byte is ESC or a letter.
        for key, shown in (("Right", lambda session: self.wait_for_image(session, "IMAGE-002")),
                           ("a", lambda session: session.wait_for_text(25, 28, ABOUT_PROMPT))):
            with self.subTest(key=key):
                session = self.started()
                session.send_bytes(b"\x1b[<")
                time.sleep(0.2)
                session.send_bytes(b"65;40;12")
                time.sleep(0.2)
                session.send(key)
                shown(session)
                self.assertEqual(session.bells(), 0)
                session.close()

    def test_a_resize_between_the_bytes_of_an_arrow_key_leaves_the_arrow_whole(self):
        run = harness.PtyRun(self, PROGRAM, SIX_RECORDS)
        run.settled()
        run.write(b"\x1b[")
        run.wait_until_read()  # the program waits for the rest of the sequence
        run.resize(100, 30)
        run.wait_until_taken(signal.SIGWINCH)
        time.sleep(0.002)  # well within the escape delay
        run.write(b"C")
        mark = len(run.settled())
        run.write(b"\x0c")  # Ctrl+L: the whole screen again
        run.wait_for_output(b"IMAGE-002", after=mark)
        self.assertNotIn(b"\a", run.settled())

    def test_a_window_enlarged_without_a_size_event_shows_the_screen_at_the_next_key(self):
        # As some hosts do (and a Windows console read through a pipe): the size changes and
        # nothing says so. The next key wakes the program, which takes the size again.
        run = harness.PtyRun(self, PROGRAM, SIX_RECORDS)
        run.resize(60, 20)
        run.wait_for_output(b"velmar: make the window")
        run.settled()
        run.set_size(80, 25)
        mark = len(run.settled())
        self.assertNotIn(b"IMAGE-001", run.shown()[mark:], "nothing changes before a key")
        run.write(b"\x0c")  # Ctrl+L
        run.wait_for_output(b"IMAGE-001", after=mark)

    def test_a_resize_is_noticed_when_the_program_starts_with_sigwinch_blocked(self):
        directory = tempfile.mkdtemp(prefix="velmar-e2e-")
        self.addCleanup(shutil.rmtree, directory, True)
        blocking = ("import os, signal, sys; "
                    "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGWINCH}); "
                    "os.execv(sys.argv[1], sys.argv[1:])")
        launcher = harness.write_launcher(os.path.join(directory, "velmar-winch-blocked"),
                                          [sys.executable, "-c", blocking, PROGRAM])
        session = harness.started(self, launcher, SIX_RECORDS, "IMAGE-001")
        session.resize(100, 30)
        session.wait_for_text(5, 19, "VELMAR CATALOG")  # 2 rows and 10 columns in

    def test_a_key_that_beeps_waits_with_its_beep_while_the_window_is_too_small(self):
        session = self.started()
        session.resize(60, 20)
        session.wait_for(lambda: session.row(1).startswith("velmar: make the"), what="the notice")
        session.send("x")
        time.sleep(0.3)
        self.assertEqual(session.bells(), 0)
        session.resize(80, 25)
        self.wait_for_image(session, "IMAGE-001")
        session.wait_for(lambda: session.bells() == 1, what="the beep")
        output = session.output()
        self.assertLess(output.rindex("VELMAR CATALOG".encode()), output.index(b"\a"),
                        "the beep comes once the form shows again")

    def test_a_larger_window_shows_the_screen_in_its_middle(self):
        session = self.started(120, 40)
        self.assertEqual((self.top, self.left), (7, 20))
        screen = session.screen()
        self.assertEqual(session.text_at(10, 29, 14), "VELMAR CATALOG")
        self.assertEqual(session.text_at(32, 25, len(harness.MENU)), harness.MENU)
        self.assertEqual("".join(screen[:7] + screen[32:]).strip(), "")
        self.assertEqual([row[:20].strip() + row[100:].strip() for row in screen], [""] * 40)
        self.assertEqual(session.cell(5, 60).background, -1)
        self.assertEqual(session.cell(8, 21).background, 1)
        # Resizing moves it at once, and mouse places follow it.
        session.resize(101, 30)
        self.top, self.left = 2, 10
        session.wait_for_text(5, 19, "VELMAR CATALOG")
        session.send_bytes(harness.sgr_mouse(WHEEL_DOWN, 1, 1))
        self.wait_for_image(session, "IMAGE-002")
        session.resize(120, 40)
        self.top, self.left = 7, 20
        self.wait_for_image(session, "IMAGE-002")
        session.send_bytes(harness.click(25, 71))  # where Quit would stand at the top left
        session.send_bytes(harness.click(32, 90))  # Quit where it stands now
        self.assertEqual(session.wait_exit(), 0)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)

    def test_a_window_reported_absurdly_large_is_taken_as_the_largest_the_screen_is_drawn_in(self):
        # 65535x65535: taken as 1000x1000, the screen drawn in its middle, the mouse placed so.
        run = harness.PtyRun(self, PROGRAM, SIX_RECORDS)
        mark = len(run.shown())
        run.resize(65535, 65535)
        run.wait_for_output(b"IMAGE-001", after=mark)
        frame = run.settled(quiet=0.2)[mark:]
        places = [(int(row), int(column or 1))
                  for row, column in re.findall(rb"\x1b\[(\d+)(?:;(\d+))?H", frame)]
        self.assertLessEqual(max(row for row, _ in places), 1000)
        self.assertLessEqual(max(column for _, column in places), 1000)
        top, left = (1000 - 25) // 2, (1000 - 80) // 2
        self.assertIn((top + 6, left + 1), places, "row 6 from the screen's first column")
        run.write(harness.click(top + 25, left + 71))  # Quit
        self.assertEqual(run.wait(timeout=5), 0)

    def test_keys_and_reports_wait_while_the_window_is_too_small(self):
        session = self.started()
        session.resize(20, 5)
        session.wait_for(lambda: session.row(1).startswith("velmar: make the"), what="the notice")
        self.assertEqual([row.rstrip() for row in session.screen()],
                         ["velmar: make the", "window at least 80", "columns by 22 rows",
                          "(now 20x5), or press", "Q to quit"])
        before = session.screen()
        session.send_bytes(harness.sgr_mouse(WHEEL_DOWN, 2, 2))  # dropped: nothing can be seen
        session.send("Right")
        session.send("a")  # kept, in order, for when the screen shows again
        session.send("x")
        time.sleep(0.3)
        self.assertEqual(session.screen(), before)
        self.assertEqual(session.bells(), 0)
        session.kill(signal.SIGWINCH)  # signals still work: a resize that changes nothing
        session.resize(80, 25)
        session.wait_for_text(19, 7, MORE_INFO)  # x left the first page
        session.send("Escape")
        self.wait_for_image(session, "IMAGE-002")
        session.resize(30, 10)
        session.wait_for(lambda: session.row(1).startswith("velmar: make the"), what="the notice")
        session.kill(signal.SIGTERM)
        self.assertEqual(session.wait_exit(), 128 + signal.SIGTERM)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)

    def test_home_end_page_keys_f1_and_ctrl_l(self):
        session = self.started()
        for key, image in [("End", "IMAGE-006"), ("PageUp", "IMAGE-005"), ("Home", "IMAGE-001"),
                           ("PageDown", "IMAGE-002")]:
            session.send(key)
            self.wait_for_image(session, image)
        session.send("F1")
        session.wait_for_text(25, 28, ABOUT_PROMPT)
        session.send("F1")  # a wait for any key takes it as a key
        session.send("F1")
        session.wait_for_menu()
        # Something else writes over the screen; Ctrl+L brings it back whole.
        shown = session.screen()
        tty = os.readlink("/proc/%d/fd/1" % session.program_pid())
        with open(tty, "w") as terminal:
            terminal.write("\x1b[H\x1b[2Jnoise")
        session.wait_for_text(1, 1, "noise")
        session.send("C-l")
        session.wait_for(lambda: session.screen() == shown, what="the screen drawn again")
        self.assertEqual(session.bells(), 0)
        # With Ctrl or Alt they keep their own codes and beep.
        for key in ("C-Home", "M-End", "C-PageUp", "M-PageDown", "C-F1"):
            session.send(key)
        session.wait_for(lambda: session.bells() == 5, what="five beeps")
        self.wait_for_image(session, "IMAGE-002")

    def test_an_idle_program_never_wakes_and_sends_nothing(self):
        session = self.started()
        for state in ("the form", "the Find prompt", "About"):
            with self.subTest(state=state):
                if state == "the Find prompt":
                    session.send("f")
                    session.wait_for_text(25, 5, FIND_PROMPT)
                elif state == "About":
                    session.send("Enter", "a")
                    session.wait_for_text(25, 28, ABOUT_PROMPT)
                output = session.settled_output()
                pid = session.program_pid()
                before = switches(pid)
                time.sleep(IDLE_SECONDS)
                self.assertEqual(switches(pid), before, "no wake-up while idle")
                self.assertEqual(session.output(), output, "nothing sent while idle")
        # A resize still wakes it at once.
        session.resize(100, 30)
        session.wait_for_text(27, 38, ABOUT_PROMPT)

    def test_no_mouse_leaves_the_mouse_to_the_terminal(self):
        session = self.started(arguments=["--no-mouse"])
        self.assertEqual(session.pane("mouse_any_flag", "mouse_sgr_flag"),
                         {"mouse_any_flag": "0", "mouse_sgr_flag": "0"})
        self.assertNotIn(b"\x1b[?1000h", session.output())
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_mouse_and_window.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
