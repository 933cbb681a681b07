"""Ending from outside end to end: signals sent to the program, the terminal closed under it and
an input that is not a terminal; and Q and Ctrl+C on a terminal that reads nothing or reads
slowly. Every way ends the program at once, and where the terminal is still there it is left as
it was found, once it reads again.

Run as: python3 test_signals.py /path/to/velmar
"""

import os
import pty
import resource
import termios
import threading
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

FIND_PROMPT = "Find ► "
ABOUT_PROMPT = "Press any key to continue..."

# Status of a program whose keyboard went away before the user quit.
INPUT_CLOSED_STATUS = 1

THREE_RECORDS = harness.catalog(
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
    ["IMAGE-002", "Second library", "A field of poppies"],
    ["IMAGE-003", "Third library", "Mountains in snow"],
)

# How long a program whose terminal is gone may take to notice it and end.
GRACE_SECONDS = 5.0


def cpu_seconds(pid):
    """User and system time the process has used so far; None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    if fields[0] == "Z":
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_gone(pid, timeout=GRACE_SECONDS):
    """Waits for the process to end; returns None, or how much CPU it burnt meanwhile if it is
    still there when time runs out."""
    start = cpu_seconds(pid)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if cpu_seconds(pid) is None:
            return None
        time.sleep(0.02)
    now = cpu_seconds(pid)
    return None if now is None else now - (start or 0.0)


class SignalTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # SIGQUIT dumps core by default; the tmux servers started from here inherit the limit.
        resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))

    def started(self, program=None):
        session = harness.started(self, program or PROGRAM, THREE_RECORDS, "IMAGE-001")
        return session

    def test_ending_signals_restore_the_terminal_in_every_state(self):
        # The states differ in what the terminal was set to: the Find prompt shows the cursor
        # in its own shape, About waits for a key inside an action.
        states = {
            "the form": [],
            "the Find prompt": ["f", FIND_PROMPT],
            "the About screen": ["a", ABOUT_PROMPT],
        }
        for signal_number in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM):
            for state, steps in states.items():
                if signal_number == signal.SIGTERM and state == "the form":
                    continue  # the spine tests have it
                with self.subTest(signal=signal_number.name, state=state):
                    session = self.started()
                    if steps:
                        key, prompt = steps
                        session.send(key)
                        session.wait_for(lambda: prompt in session.row(25), what=prompt)
                    session.kill(signal_number)
                    self.assertEqual(session.wait_exit(), 128 + signal_number)
                    self.assertEqual(session.stty_after(), session.stty_before())
                    self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)
                    session.close()

    def fill_terminal(self, run):
        """Types x, which beeps, until the program's writes wait on the terminal, which reads
        nothing: its one-byte writes fill the terminal's buffer to the last byte."""
        os.set_blocking(run.master, False)  # its input may fill up too
        last, still = None, 0
        for step in range(1000):
            try:
                os.write(run.master, b"x" * 1024)
            except BlockingIOError:
                pass
            time.sleep(0.02)
            written = run.bytes_written()
            if written is None and step >= 200:
                return  # the kernel does not tell: more than any terminal's buffer went out
            still = still + 1 if written == last else 0
            last = written
            if still >= 5:
                return
        self.fail("the program's writes never had to wait")

    def test_ending_signals_end_the_program_while_the_terminal_reads_nothing(self):
        # The restore is tried for a while, then the program dies of the signal all the same.
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                run = harness.PtyRun(self, PROGRAM, THREE_RECORDS)
                run.stop_reading()
                self.fill_terminal(run)
                run.process.send_signal(signal_number)
                self.assertEqual(run.wait(timeout=2.0), -signal_number,
                                 "still running 2 s after the signal")

    def read_rest(self, run, until, timeout=5.0):
        """What the terminal has yet to read, up to and with `until` (bytes)."""
        os.set_blocking(run.master, False)
        rest, deadline = b"", time.monotonic() + timeout
        while until not in rest and time.monotonic() < deadline:
            try:
                rest += os.read(run.master, 65536)
            except BlockingIOError:
                time.sleep(0.01)
        return rest

    def assert_settings_put_back(self, run):
        flags = termios.tcgetattr(run._slave)[3]
        self.assertEqual(flags & (termios.ICANON | termios.ECHO), termios.ICANON | termios.ECHO)

    def test_q_and_ctrl_c_end_the_program_while_the_terminal_reads_nothing(self):
        # A frame waits to be written; the keys typed meanwhile are read all the same, and Q or
        # Ctrl+C ends the program, the frame given up. What the terminal had not taken yet is
        # dropped, so the restore stands in its place once the terminal reads again.
        for key, status in ((b"q", 0), (b"\x03", 130)):
            with self.subTest(key=key):
                run = harness.PtyRun(self, PROGRAM, THREE_RECORDS)
                run.stop_reading()
                self.fill_terminal(run)
                typed = time.monotonic()
                os.set_blocking(run.master, True)
                run.write(key)
                self.assertEqual(run.wait(timeout=2.0), status, "still running 2 s after it")
                self.assertLess(time.monotonic() - typed, 2.0)
                rest = self.read_rest(run, b"\x1b[?1049l")
                self.assertTrue(rest.endswith(b"\x1b[?1049l"), "the restore comes last, whole")
                self.assertIn(b"\x18\x1b[0m\x1b[?25h", rest)
                self.assert_settings_put_back(run)

    def test_q_and_ctrl_c_end_the_program_within_the_exit_wait_on_a_terminal_that_reads_slowly(self):
        # The terminal takes 512 bytes every 50 ms, behind what the program has for it (its
        # buffer filled, thousands of beeps waiting): Q or Ctrl+C typed then ends the program
        # within the exit's wait; with nothing behind, Q leaves the last frame its half of the
        # wait and the restore the rest.
        for backlog, key, status in ((True, b"q", 0), (True, b"\x03", 130), (False, b"q", 0)):
            with self.subTest(frames_pending=backlog, key=key):
                run = harness.PtyRun(self, PROGRAM, THREE_RECORDS)
                run.stop_reading()
                if backlog:
                    self.fill_terminal(run)
                    os.set_blocking(run.master, True)
                taken, reading = bytearray(), [True]

                def read_slowly():
                    while reading[0]:
                        try:
                            taken.extend(os.read(run.master, 512))
                        except OSError:
                            return
                        time.sleep(0.05)

                reader = threading.Thread(target=read_slowly, daemon=True)
                reader.start()
                self.addCleanup(reader.join, 5)
                self.addCleanup(lambda: reading.__setitem__(0, False))
                time.sleep(0.3)
                typed = time.monotonic()
                run.write(key)
                self.assertEqual(run.wait(timeout=3.0), status)
                self.assertLess(time.monotonic() - typed, 1.6, "within the exit's wait")
                reading[0] = False
                reader.join(5)
                rest = bytes(taken) + self.read_rest(run, b"\x1b[?1049l")
                self.assertTrue(rest.endswith(b"\x1b[?1049l"), "the restore comes whole")
                self.assert_settings_put_back(run)

    def test_closing_the_terminal_ends_the_program(self):
        # kill-pane closes the terminal: the program is hung up. SIGHUP to the pane's shell
        # ends the session's leader, which hangs up its foreground job.
        ways = {
            "the pane killed": lambda session: session.tmux("kill-pane", "-t", "velmar"),
            "the shell hung up": lambda session: os.kill(
                int(session.pane("pane_pid")["pane_pid"]), signal.SIGHUP),
        }
        for way, close in ways.items():
            for state in ("the form", "the Find prompt"):
                with self.subTest(way=way, state=state):
                    session = self.started()
                    if state == "the Find prompt":
                        session.send("F")
                        session.wait_for_text(25, 5, FIND_PROMPT)
                    pid = session.program_pid()
                    close(session)
                    spent = wait_gone(pid)
                    self.assertIsNone(spent, "still running %.0f s after the terminal closed, "
                                             "%.2f s of CPU used" % (GRACE_SECONDS, spent or 0))
                    session.close()

    def test_a_terminal_closed_under_the_program_ends_it_with_the_input_closed_status(self):
        # A terminal with no session around it: when its other side closes, the program gets no
        # signal, only the end of its input.
        master, slave = pty.openpty()
        self.addCleanup(lambda: os.close(master) if master >= 0 else None)
        directory = tempfile.mkdtemp(prefix="velmar-e2e-")
        self.addCleanup(shutil.rmtree, directory, True)
        with open(os.path.join(directory, "VELMAR.DAT"), "wb") as data:
            data.write(THREE_RECORDS)
        process = subprocess.Popen([PROGRAM], cwd=directory, stdin=slave, stdout=slave,
                                   stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        os.close(slave)
        shown = b""
        deadline = time.monotonic() + 5.0
        while b"IMAGE-001" not in shown and time.monotonic() < deadline:
            try:
                shown += os.read(master, 65536)
            except OSError:
                break
        self.assertIn(b"IMAGE-001", shown, "the first record went out to the terminal")
        os.close(master)
        master = -1
        spent = wait_gone(process.pid)
        self.assertIsNone(spent, "still running %.0f s after its input closed, %.2f s of CPU used"
                          % (GRACE_SECONDS, spent or 0))
        _, errors = process.communicate(timeout=5)
        self.assertEqual(process.returncode, INPUT_CLOSED_STATUS)
        self.assertRegex(errors, rb"\Avelmar: (the terminal's input ended|cannot read the "
                                 rb"terminal: Input/output error)\n\Z", "one line saying so")

    def test_an_input_that_is_not_a_terminal_is_refused_at_once(self):
        for stdin, stdout in ((subprocess.DEVNULL, subprocess.PIPE),
                              (subprocess.DEVNULL, None), (None, subprocess.PIPE)):
            with self.subTest(stdin=stdin, stdout=stdout):
                master, slave = pty.openpty()
                try:
                    result = subprocess.run([PROGRAM], stdin=stdin or slave,
                                            stdout=stdout or slave, stderr=subprocess.PIPE,
                                            timeout=5)
                finally:
                    os.close(slave)
                    os.close(master)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr,
                                 b"velmar: standard input and output must be a terminal\n")
                if stdout is not None:
                    self.assertEqual(result.stdout, b"", "nothing goes to a file or pipe")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_signals.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
