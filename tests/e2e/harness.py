"""Runs the built program in a private tmux server and reads what it shows.

Standard library only. A PtyRun runs the program on a bare terminal of the test's own, for
what tmux hides: the exact bytes and their timing, a terminal that stops reading, the program's
memory. A Session starts one program run in an 80x25 tmux window whose
current directory holds a given VELMAR.DAT (or none), and gives the tests:
  - keys: send("Right"), send_text("abc"), send_bytes(b"\\x1b[A");
  - the screen: row(n), text_at(row, column, length), cells() with the PC colours of each cell;
  - waiting: wait_for(condition), wait_for_text(row, column, text), menu_shown() and
    wait_for_menu() (the menu line, MENU, whose commands' columns menu_columns() gives),
    wait_exit() for the exit status;
  - the terminal around the run: the stty settings before and after it in the same pane,
    the pane's modes (alternate screen, keypad, cursor) and every byte the program wrote,
    from which bells() counts the BEL characters (tmux's own bell alerts merge bells that
    come close together, so the output is counted instead).
The server is always killed when the session ends. A suite that needs a tool a bare machine
may lack (a spooler, a display server) calls require_tools() in setUpModule and is skipped
with one line where one is missing.
"""

import fcntl
import itertools
import os
import pty
import re
import select
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import textwrap
import threading
import time
import unittest
from dataclasses import dataclass

WIDTH = 80
HEIGHT = 25

_names = itertools.count()

# tmux's names for the terminal modes a program can leave changed.
TERMINAL_MODES = ("alternate_on", "keypad_flag", "keypad_cursor_flag", "cursor_flag", "wrap_flag",
                  "insert_flag", "mouse_any_flag", "mouse_sgr_flag")

# The terminal as a shell leaves it, and as the program must leave it.
MODES_AT_REST = {"alternate_on": "0", "keypad_flag": "0", "keypad_cursor_flag": "0",
                 "cursor_flag": "1", "wrap_flag": "1", "insert_flag": "0", "mouse_any_flag": "0",
                 "mouse_sgr_flag": "0"}

# The mouse modes while the program runs: reported, in SGR form.
MOUSE_ON = {"mouse_any_flag": "1", "mouse_sgr_flag": "1"}

# The menu line as row 25 shows it from MENU_COLUMN, and the whole row with the blanks around it.
MENU_COLUMN = 5
MENU = "  Find Record...     Find Next Record     Print     About...     Quit"
MENU_ROW = (" " * (MENU_COLUMN - 1) + MENU).ljust(WIDTH)


def menu_columns(command):
    """The first and last column of row 25 that a menu command's text (such as "About...")
    covers."""
    first = MENU_COLUMN + MENU.index(command)
    return first, first + len(command) - 1


def sgr_mouse(button, row, column, release=False):
    """The bytes a terminal sends for a mouse report in SGR form; `button` is xterm's code (0 the
    left button, 64 and 65 the wheel up and down, 32 added for a move)."""
    return b"\x1b[<%d;%d;%d%s" % (button, column, row, b"m" if release else b"M")


def click(row, column):
    """A press and release of the left button at (row, column) of the terminal."""
    return sgr_mouse(0, row, column) + sgr_mouse(0, row, column, release=True)


@dataclass(frozen=True)
class Cell:
    character: str
    foreground: int  # PC palette 0-15; -1 for the terminal's default
    background: int  # PC palette 0-7; -1 for the terminal's default
    blink: bool


def catalog(*records):
    """VELMAR.DAT bytes: each record's lines and its marker line, CR LF after each."""
    lines = []
    for record in records:
        lines += list(record) + ["'PA"]
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def _pc_colour(ansi):
    """ANSI colour order to the PC palette: red and blue change places."""
    return (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2)


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def follow_sgr(parameter_text, state):
    """(foreground, background, blink) after one SGR sequence with parameters `parameter_text`
    ("0;1;97;44"), followed as the terminal follows it from `state`."""
    foreground, background, blink = state
    parameters = [int(p) if p else 0 for p in re.split("[;:]", parameter_text)]
    index = 0
    while index < len(parameters):
        p = parameters[index]
        if p == 0:
            foreground, background, blink = -1, -1, False
        elif p == 5:
            blink = True
        elif p == 25:
            blink = False
        elif 30 <= p <= 37:
            foreground = _pc_colour(p - 30)
        elif 90 <= p <= 97:
            foreground = 8 + _pc_colour(p - 90)
        elif p == 39:
            foreground = -1
        elif 40 <= p <= 47:
            background = _pc_colour(p - 40)
        elif 100 <= p <= 107:
            background = 8 + _pc_colour(p - 100)
        elif p == 49:
            background = -1
        elif p in (38, 48) and index + 2 < len(parameters) and parameters[index + 1] == 5:
            colour = parameters[index + 2]
            colour = _pc_colour(colour) if colour < 8 else 8 + _pc_colour(colour - 8)
            if p == 38:
                foreground = colour
            else:
                background = colour
            index += 2
        index += 1
    return foreground, background, blink


def sgr_state_after(text):
    """(foreground, background, blink) in force after every SGR sequence in `text`, from the
    terminal's defaults."""
    state = (-1, -1, False)
    for match in _SGR.finditer(text):
        state = follow_sgr(match.group(1), state)
    return state


def parse_cells(captured, width=WIDTH, height=HEIGHT):
    """Turns capture-pane -p -e output into rows of Cells, each row padded to the width."""
    rows = []
    foreground, background, blink = -1, -1, False
    for line in captured.split("\n")[:height]:
        row = []
        position = 0
        while position < len(line):
            match = _SGR.match(line, position)
            if match:
                foreground, background, blink = follow_sgr(match.group(1),
                                                           (foreground, background, blink))
                position = match.end()
                continue
            row.append(Cell(line[position], foreground, background, blink))
            position += 1
        while len(row) < width:
            row.append(Cell(" ", -1, -1, False))
        rows.append(row[:width])
    while len(rows) < height:
        rows.append([Cell(" ", -1, -1, False)] * width)
    return rows


def write_sparse_catalog(test, directory, hole_bytes, before=(["IMAGE-001"],),
                         after=(["IMAGE-003"],), hole_image="IMAGE-002"):
    """VELMAR.DAT in `directory`: the records `before` (IMAGE-001), then `hole_image` whose second
    line holds a sparse run of `hole_bytes` NUL bytes (slow to read through, quick to make), then
    the records `after` (IMAGE-003); returns its path. Skips `test` where the file system makes no
    sparse files."""
    path = os.path.join(directory, "VELMAR.DAT")
    with open(path, "wb") as data:
        data.write(catalog(*before) + hole_image.encode() + b"\r\nx")
        data.seek(hole_bytes, os.SEEK_CUR)
        data.write(b"y\r\n'PA\r\n" + catalog(*after))
    if os.stat(path).st_blocks * 512 > 1 << 20:
        test.skipTest("the file system here makes no sparse files")
    return path


def started(test, program, catalog, first_image=None, timeout=5.0, **options):
    """A Session of `program` on `catalog`, started and closed when `test` ends; with
    `first_image`, returned once that image name shows in the form."""
    session = Session(program, catalog, **options)
    test.addCleanup(session.close)
    session.start()
    if first_image is not None:
        session.wait_for_text(6, 18, first_image, timeout=timeout)
    return session


class Session:
    """One run of the program in its own tmux server. Use it as a context manager."""

    def __init__(self, program, catalog=None, width=WIDTH, height=HEIGHT,
                 terminal="tmux-256color", arguments=(), status_line=False):
        """`catalog` is the VELMAR.DAT bytes, or None for a directory without one. With
        `status_line`, a client of tmux is attached on a terminal of the window's size, and
        tmux's own status line takes its last row, as it does by default: the program's pane is
        one row shorter than the window."""
        self.program = os.path.abspath(program)
        self.arguments = list(arguments)
        self.width, self.height = width, height
        self.window_height = height
        self.status_line = status_line
        self._client = None
        if status_line:
            self.height = height - 1  # what the pane, and so the program, has
        self.name = "velmar-e2e-%d-%d" % (os.getpid(), next(_names))
        self.directory = tempfile.mkdtemp(prefix="velmar-e2e-")
        self.control = tempfile.mkdtemp(prefix="velmar-e2e-control-")
        if catalog is not None:
            with open(os.path.join(self.directory, "VELMAR.DAT"), "wb") as data:
                data.write(catalog)
        self._files = {name: os.path.join(self.control, name)
                       for name in ("go", "stty-before", "stty-stopped", "resume", "stty-after", "status",
                                    "release", "output")}
        self.environment = {key: value for key, value in os.environ.items()
                            if not key.startswith("TMUX")}
        self.environment["LANG"] = "C.UTF-8"
        self.terminal = terminal
        self.modes_after_exit = None  # set by wait_exit
        self._started = False
        self._socket = None

    # --- lifecycle -------------------------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def start(self):
        files = {key: shlex.quote(path) for key, path in self._files.items()}
        # The pane's shell has job control, as a login shell has: the program runs as its own
        # foreground job, so it can be suspended. The shell waits until the output is being
        # recorded, notes the tty settings, runs the program and notes them again. A program
        # that stops (status 148, SIGTSTP) is noted and brought back with fg once resume() is
        # called. At the end the pane stays until released, so the terminal's modes can be
        # read as the program left them (tmux hides the cursor of a dead pane). The shell traps
        # SIGINT so that a program ended by it does not take the shell along (dash ends itself
        # the same way then); the program gets the default action back when it starts.
        script = (
            "set -m; trap : INT; while [ ! -e {go} ]; do sleep 0.01; done; "
            "stty -g > {before}; {program}; status=$?; "
            "if [ $status -eq 148 ]; then stty -g > {stopped}; "
            "while [ ! -e {resume} ]; do sleep 0.01; done; fg > /dev/null; status=$?; fi; "
            "stty -g > {after}; echo $status > {status}; "
            "while [ ! -e {release} ]; do sleep 0.01; done; exit $status"
        ).format(program=shlex.join([self.program] + self.arguments), go=files["go"], before=files["stty-before"],
                 stopped=files["stty-stopped"], resume=files["resume"], after=files["stty-after"],
                 status=files["status"], release=files["release"])
        self.tmux("set", "-g", "default-terminal", self.terminal, ";",
                  "set", "-g", "escape-time", "0", ";",
                  "set", "-g", "remain-on-exit", "on", ";",
                  "set", "-g", "status", "on" if self.status_line else "off", ";",
                  "new-session", "-d", "-s", "velmar", "-x", str(self.width),
                  "-y", str(self.window_height), "-c", self.directory,
                  "sh -c " + shlex.quote(script))
        self._started = True
        self._socket = self.tmux("display", "-p", "#{socket_path}").strip()
        self.tmux("pipe-pane", "-t", "velmar", "-O", "cat >> " + files["output"])
        if self.status_line:
            self._attach_client()
        open(self._files["go"], "w").close()

    def _attach_client(self):
        """A client of the session on a terminal of the window's size, whose output is read and
        dropped; the pane takes the size the client leaves it."""
        master, slave = pty.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ,
                    struct.pack("HHHH", self.window_height, self.width, 0, 0))
        self._client = subprocess.Popen(
            ["tmux", "-u", "-L", self.name, "attach", "-t", "velmar"], stdin=slave, stdout=slave,
            stderr=slave, env=dict(self.environment, TERM="xterm-256color"),
            start_new_session=True)
        os.close(slave)

        def drain():
            try:
                while os.read(master, 65536):
                    pass
            except OSError:
                pass
            os.close(master)

        self._client_reader = threading.Thread(target=drain, daemon=True)
        self._client_reader.start()
        self.wait_for(lambda: self.pane("pane_height")["pane_height"] == str(self.height),
                      what="the pane left by the client")

    def close(self):
        if self._started:
            subprocess.run(["tmux", "-L", self.name, "kill-server"], env=self.environment,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._started = False
            if self._client is not None:
                self._client.wait(timeout=5)
                self._client_reader.join(5)
                self._client = None
            if self._socket:  # a killed server leaves its socket behind
                try:
                    os.unlink(self._socket)
                except OSError:
                    pass
        shutil.rmtree(self.directory, ignore_errors=True)
        shutil.rmtree(self.control, ignore_errors=True)

    def tmux(self, *arguments):
        """Runs one tmux command (or several joined by ";") on this session's server."""
        result = subprocess.run(["tmux", "-u", "-L", self.name, "-f", "/dev/null", *arguments],
                                env=self.environment, capture_output=True)
        if result.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (arguments[0], result.stderr.decode()))
        return result.stdout.decode("utf-8", errors="replace")

    # --- keys ------------------------------------------------------------------------------

    def send(self, *keys):
        """Keys by tmux name: "Right", "Space", "Enter", "KPEnter", "F1", "x", "C-c"."""
        self.tmux("send-keys", "-t", "velmar", *keys)

    def send_text(self, text):
        self.tmux("send-keys", "-t", "velmar", "-l", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "velmar", "-H", *("%02x" % byte for byte in data))

    # --- the screen ------------------------------------------------------------------------

    def screen(self):
        """The rows as text, 1-based rows kept at index row-1, each padded to the width."""
        captured = self.tmux("capture-pane", "-p", "-N", "-t", "velmar")
        rows = captured.split("\n")[:self.height]
        rows += [""] * (self.height - len(rows))
        return [row.ljust(self.width) for row in rows]

    def row(self, number):
        return self.screen()[number - 1]

    def text_at(self, row, column, length):
        return self.row(row)[column - 1:column - 1 + length]

    def cells(self):
        captured = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "velmar")
        return parse_cells(captured, self.width, self.height)

    def cell(self, row, column):
        return self.cells()[row - 1][column - 1]

    def dump(self):
        return "\n".join("%2d|%s|" % (index + 1, row) for index, row in enumerate(self.screen()))

    # --- waiting ---------------------------------------------------------------------------

    def wait_for(self, condition, timeout=5.0, what="the condition"):
        """Polls `condition()` until it is true; fails with the screen when time runs out."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                if condition():
                    return
            except RuntimeError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.dump()))
            time.sleep(0.02)

    def wait_for_text(self, row, column, text, timeout=5.0):
        self.wait_for(lambda: self.text_at(row, column, len(text)) == text, timeout,
                      "%r at row %d column %d" % (text, row, column))

    def menu_shown(self):
        """True when row 25 starts with the menu line."""
        return self.row(25).startswith(MENU_ROW.rstrip())

    def wait_for_menu(self, timeout=5.0):
        """Waits until row 25 shows the menu line."""
        self.wait_for(self.menu_shown, timeout, "the menu line")

    def pane(self, *names):
        """tmux formats of the pane, e.g. pane("alternate_on", "keypad_flag")."""
        values = self.tmux("display", "-p", "-t", "velmar",
                           "\t".join("#{%s}" % name for name in names)).rstrip("\n").split("\t")
        return dict(zip(names, values))

    def ended(self):
        """True once the pane's shell has noted the program's exit status."""
        return self._read("status").strip().isdigit()

    def wait_exit(self, timeout=5.0):
        """Waits for the program to end; returns its exit status (128 + the signal's number
        for a program killed by a signal), as the pane's shell saw it. tmux's own
        #{pane_dead_status} is not used: now and then tmux leaves the ended shell unreaped and
        the status empty. The terminal's modes as the program left them are kept in
        `modes_after_exit`; then the pane is let go."""
        self.wait_for(lambda: self._read("status").strip().isdigit(), timeout,
                      "the program to end")
        self.modes_after_exit = self.pane(*TERMINAL_MODES)
        open(self._files["release"], "w").close()
        return int(self._read("status"))

    def program_pid(self):
        """The process id of the program, a child of the pane's shell."""
        shell = int(self.pane("pane_pid")["pane_pid"])
        with open("/proc/%d/task/%d/children" % (shell, shell)) as children:
            pids = children.read().split()
        if not pids:
            raise RuntimeError("the program is not running")
        return int(pids[0])

    def kill(self, signal_number=signal.SIGTERM):
        os.kill(self.program_pid(), signal_number)

    def wait_suspended(self, timeout=5.0):
        """Waits until the program has stopped (SIGTSTP); returns the tty settings then."""
        self.wait_for(lambda: self._read("stty-stopped"), timeout, "the program to stop")
        return self._read("stty-stopped").strip()

    def resume(self):
        """Brings a stopped program back to the foreground, as fg in a shell does."""
        open(self._files["resume"], "w").close()

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "velmar", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # --- the terminal around the run -------------------------------------------------------

    def stty_before(self):
        return self._read("stty-before").strip()

    def stty_after(self):
        return self._read("stty-after").strip()

    def output(self):
        """Every byte the program has written to the terminal so far."""
        try:
            with open(self._files["output"], "rb") as output:
                return output.read()
        except FileNotFoundError:
            return b""

    def settled_output(self, quiet=0.15, timeout=5.0):
        """The output once nothing more has come for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last, since = self.output(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.02)
            now = self.output()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        return last

    def bells(self):
        """How many BEL characters the program has sent (it sends no OSC strings they end)."""
        return self.settled_output().count(b"\a")

    def _read(self, name):
        try:
            with open(self._files[name]) as settings:
                return settings.read()
        except FileNotFoundError:
            return ""


class PtyRun:
    """One run of the program on a pseudo-terminal the test holds the other side of, with no
    session or shell around it. The program's output is read by a thread of its own (kept in
    `shown`) until stop_reading(); keys are written as bytes. As every terminal does, the
    device attributes are answered when asked, unless `answers` is False (the test answers)."""

    def __init__(self, test, program, catalog, first_image="IMAGE-001", preexec_fn=None,
                 environment=None, arguments=(), answers=True):
        self._answers = answers
        self.directory = tempfile.mkdtemp(prefix="velmar-e2e-")
        test.addCleanup(shutil.rmtree, self.directory, True)
        with open(os.path.join(self.directory, "VELMAR.DAT"), "wb") as data:
            data.write(catalog)
        self.master, slave = pty.openpty()
        self.set_size(WIDTH, HEIGHT)
        environment = dict(os.environ, LANG="C.UTF-8", TERM="xterm-256color") | (environment or {})
        self.process = subprocess.Popen([os.path.abspath(program), *arguments],
                                        cwd=self.directory, stdin=slave, stdout=slave,
                                        stderr=subprocess.PIPE, start_new_session=True,
                                        preexec_fn=preexec_fn, env=environment)
        test.addCleanup(self._close)
        self._slave = slave  # kept, to see how much typing the program has not read yet
        self.pid = self.process.pid
        self._lock = threading.Lock()
        self._shown = bytearray()
        self._reading = True
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if first_image is not None:
            self.wait_for_output(first_image.encode())

    def _read(self):
        while self._reading:
            if not select.select([self.master], [], [], 0.05)[0]:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            if self._answers and b"\x1b[c" in data:
                os.write(self.master, b"\x1b[?62;22c")
            with self._lock:
                self._shown += data

    def _close(self):
        self._reading = False
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self._slave)
        self._reader.join(5)
        self.process.stderr.close()

    def shown(self):
        """Every byte the program has written so far."""
        with self._lock:
            return bytes(self._shown)

    def wait_for_output(self, text, after=0, timeout=5.0):
        """Waits until `text` (bytes) stands in the output from byte `after` on."""
        deadline = time.monotonic() + timeout
        while text not in self.shown()[after:]:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError("%r never came; the output ends %r"
                                     % (text, self.shown()[-300:]))
            time.sleep(0.01)

    def settled(self, quiet=0.3, timeout=10.0):
        """The output once nothing more has come for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last, since = len(self.shown()), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.02)
            now = len(self.shown())
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        return self.shown()

    def stop_reading(self):
        """From now on nobody reads the terminal: once its buffer is full, the program's writes
        wait."""
        self._reading = False
        self._reader.join(5)

    def write(self, data):
        """Types `data`, all of it, however long the program takes to read it."""
        view = memoryview(data)
        while view:
            view = view[os.write(self.master, view[:65536]):]

    def wait_until_read(self, timeout=5.0):
        """Returns as soon as the program has read everything typed so far."""
        deadline = time.monotonic() + timeout
        while struct.unpack("i", fcntl.ioctl(self._slave, termios.FIONREAD, b"\0" * 4))[0]:
            if time.monotonic() > deadline:
                raise AssertionError("the program does not read its input")

    def wait_until_taken(self, signal_number, timeout=5.0):
        """Returns as soon as the program has taken `signal_number` (no longer pending)."""
        bit = 1 << (signal_number - 1)
        deadline = time.monotonic() + timeout
        while any(int(self.status_field(name), 16) & bit for name in ("SigPnd", "ShdPnd")):
            if time.monotonic() > deadline:
                raise AssertionError("signal %d stays pending" % signal_number)

    def set_size(self, width, height):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", height, width, 0, 0))

    def resize(self, width, height):
        """A new size and the signal a terminal sends with it (the program is no foreground job
        of this terminal, so the kernel sends none)."""
        self.set_size(width, height)
        os.kill(self.pid, signal.SIGWINCH)

    def status_field(self, name):
        """A field of /proc/PID/status, such as VmHWM, as its text."""
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith(name + ":"):
                    return line.split(":", 1)[1].strip()
        raise AssertionError("no %s in /proc/%d/status" % (name, self.pid))

    def peak_memory_kib(self):
        return int(self.status_field("VmHWM").split()[0])

    def bytes_written(self):
        """How many bytes the program has written (its writes that ended), or None where the
        kernel does not tell."""
        try:
            with open("/proc/%d/io" % self.pid) as io:
                for line in io:
                    if line.startswith("wchar:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def wait(self, timeout):
        """The exit status (negative: the signal), or None while it still runs after `timeout`
        seconds."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None


# --- a printer device for the program --------------------------------------------------------

# The program always prints to /dev/lp0. A run that needs a printer gets a private mount
# namespace with its own /dev (a tmpfs holding the usual nodes), where /dev/lp0 is a symbolic
# link to a file of the test. The script builds that /dev and runs the rest of its arguments in
# it: $1 the test's directory, which holds "paper" (the printer, once the test writes it), then
# the command.
NAMESPACE_SETUP = textwrap.dedent("""\
    set -e
    directory=$1; shift
    mount --make-rprivate /
    mkdir "$directory/old-dev"
    mount --rbind /dev "$directory/old-dev"
    mount -t tmpfs -o mode=755 velmar-test-dev /dev
    for name in null zero full tty random urandom ptmx; do
      if [ -e "$directory/old-dev/$name" ]; then
        touch "/dev/$name"
        mount --bind "$directory/old-dev/$name" "/dev/$name"
      fi
    done
    for name in pts shm; do
      if [ -d "$directory/old-dev/$name" ]; then
        mkdir "/dev/$name"
        mount --rbind "$directory/old-dev/$name" "/dev/$name"
      fi
    done
    ln -s /proc/self/fd /dev/fd
    ln -s "$directory/paper" /dev/lp0
    exec "$@"
""")


def namespace_command():
    """The unshare command that gives a private mount namespace here, or None."""
    probe = tempfile.mkdtemp(prefix="velmar-e2e-probe-")
    try:
        setup = os.path.join(probe, "setup.sh")
        with open(setup, "w") as script:
            script.write(NAMESPACE_SETUP)
        for command in (["unshare", "--mount"], ["unshare", "--mount", "--map-root-user"]):
            try:
                result = subprocess.run(command + ["sh", setup, probe, "test", "-c", "/dev/null"],
                                        capture_output=True, timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                continue
            if result.returncode == 0:
                return command
        return None
    finally:
        shutil.rmtree(probe, ignore_errors=True)


def namespace_command_or_skip():
    """namespace_command(), or a skipped test where no private mount namespace is allowed."""
    command = namespace_command()
    if command is None:
        raise unittest.SkipTest(
            "a private mount namespace is not permitted here (unshare --mount failed), so "
            "/dev/lp0 cannot be replaced by a test file")
    return command


def find_tool(name):
    """The path of the command `name`, or None: on the PATH, or in sbin, where daemons such as
    cupsd live and which an ordinary user's PATH may leave out."""
    return shutil.which(name, path=os.pathsep.join([os.environ.get("PATH", os.defpath),
                                                    "/usr/sbin", "/sbin"]))


def require_tools(*names):
    """Skips the calling test, class or module (call it from setUpModule or setUpClass) unless
    every command in `names` is found (find_tool); the one line it says names the missing ones."""
    missing = [name for name in names if find_tool(name) is None]
    if missing:
        reason = "needs %s (not installed)" % ", ".join(missing)
        print("skipped: " + reason, file=sys.stderr)
        raise unittest.SkipTest(reason)


def write_launcher(path, command, stderr=None):
    """An executable script at `path` that runs `command` (a list of str, or of bytes for names
    that are no UTF-8) in its own place, so the program's process id is the script's; with
    `stderr`, a path, the program's standard error goes to that file and the terminal keeps the
    others. Returns the path, to be given to Session."""
    line = "exec " + shlex.join(os.fsdecode(word) for word in command)
    if stderr is not None:
        line += " 2>" + shlex.quote(stderr)
    with open(path, "wb") as script:
        script.write(os.fsencode("#!/bin/sh\n" + line + "\n"))
    os.chmod(path, stat.S_IRWXU)
    return path


def printer_launcher(directory, command, unshare):
    """A launcher that runs `command` where /dev/lp0 leads to `directory`/paper; `unshare` is
    what namespace_command() found."""
    setup = os.path.join(directory, "setup.sh")
    with open(setup, "w") as script:
        script.write(NAMESPACE_SETUP)
    return write_launcher(os.path.join(directory, "velmar-with-printer"),
                          list(unshare) + ["sh", setup, directory] + list(command))
