"""The mouse and the cursor in a real X terminal: the program runs in xterm on a private Xvfb
display, and xdotool turns the wheel, clicks and types as a user would. The screen is read
through xterm's own print-screen action, bound to F12 here, whose text goes to a file; the
cursor, which no text shows, through screenshots (ImageMagick's import), as are the list of
records at 80x24 and 120x40 and a filter's marks; with VELMAR_SCREENSHOTS naming a directory,
the list's screenshots are kept there to be looked at.

Skipped with one line when Xvfb, xterm or xdotool is missing (and import for the cursor).

Run as: python3 test_xterm.py /path/to/velmar
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

COLUMNS, ROWS = 100, 30
ABOUT_PROMPT = "Press any key to continue..."
MORE_INFO = "MORE INFO: In addition to the RIGHT arrow key"
WHEEL_UP, WHEEL_DOWN = 4, 5  # X buttons

# Records of 300 bytes, so that Previous steps back exactly one.
CATALOG = harness.catalog(*[["IMAGE-%03d" % number, "Library %d" % number] + ["." * 60] * 3 +
                            ["." * 85] for number in range(1, 5)])


def setUpModule():
    harness.require_tools("Xvfb", "xterm", "xdotool")


class XtermTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="velmar-xterm-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        with open(os.path.join(self.directory, "VELMAR.DAT"), "wb") as data:
            data.write(CATALOG)
        self.printed = os.path.join(self.directory, "printed")
        self.status = os.path.join(self.directory, "status")
        open(self.printed, "wb").close()

        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(self.stop, self.server)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        self.assertTrue(number.isdigit(), "Xvfb did not start")
        self.environment = {key: value for key, value in os.environ.items()
                            if not key.startswith("TMUX")}
        self.environment.update(DISPLAY=":" + number, LC_ALL="C.UTF-8")

    def start_xterm(self, script=None, columns=COLUMNS, rows=ROWS, terminal="xterm"):
        """xterm (or urxvt) with its default resources, running `script` in the catalog's
        directory (by default the program, its status noted), found and focused. One started
        before ends."""
        if getattr(self, "terminal", None) is not None:
            self.stop(self.terminal)
        if script is None:
            script = "%s; echo $? > %s" % (shlex.quote(PROGRAM), shlex.quote(self.status))
        script = "cd %s && %s" % (shlex.quote(self.directory), script)
        if terminal == "urxvt":
            command = ["urxvt", "-b", "0", "+sb", "-geometry", "%dx%d" % (columns, rows),
                       "-e", "sh", "-c", script]
        else:
            command = ["xterm", "-u8", "-b", "0", "+sb", "-geometry", "%dx%d" % (columns, rows),
                       "-xrm", "XTerm*printerCommand: cat >> " + shlex.quote(self.printed),
                       "-xrm", "XTerm*printAttributes: 0", "-xrm", "XTerm*printerFormFeed: true",
                       "-xrm", "XTerm*VT100.translations: #override <Key>F12: print()",
                       "-e", "sh", "-c", script]
        self.terminal = subprocess.Popen(command, env=self.environment,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, self.terminal)
        # Only once the window is mapped can it take the focus; found earlier, windowfocus fails.
        self.window = self.xdotool("search", "--sync", "--onlyvisible", "--class",
                                   "URxvt" if terminal == "urxvt" else "xterm").split()[0]
        self.xdotool("windowfocus", "--sync", self.window)
        geometry = self.xdotool("getwindowgeometry", "--shell", self.window)
        size = dict(line.split("=") for line in geometry.split())
        self.cell_width = int(size["WIDTH"]) / columns
        self.cell_height = int(size["HEIGHT"]) / rows
        self.rows = rows
        self.top, self.left = (rows - 25) // 2, (columns - 80) // 2  # where the screen stands

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment, check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def screen(self):
        """The terminal's rows as text, from xterm's print-screen of this moment."""
        with open(self.printed, "rb") as printed:
            pages = printed.read().count(b"\f")
        self.xdotool("key", "F12")
        deadline = time.monotonic() + 5.0
        while time.monotonic() < deadline:
            with open(self.printed, "rb") as printed:
                text = printed.read()
            if text.count(b"\f") > pages:
                page = text.split(b"\f")[pages].decode("utf-8", errors="replace")
                rows = page.split("\n")[:self.rows]  # each row ends in a line feed
                return [row.ljust(COLUMNS) for row in rows + [""] * (self.rows - len(rows))]
            time.sleep(0.05)
        raise AssertionError("xterm printed no screen")

    def wait_for_text(self, row, column, text, timeout=5.0):
        """Waits until `text` stands at (row, column) of the program's 80x25 screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if screen[self.top + row - 1][self.left + column - 1:self.left + column - 1 +
                                          len(text)] == text:
                return
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r at row %d column %d:\n%s"
                                     % (text, row, column, "\n".join(screen)))
            time.sleep(0.1)

    def point_at(self, row, column):
        """Moves the pointer to the middle of the cell at (row, column) of the 80x25 screen."""
        x = (self.left + column - 0.5) * self.cell_width
        y = (self.top + row - 0.5) * self.cell_height
        self.xdotool("mousemove", "--window", self.window, str(int(x)), str(int(y)))

    def exit_status(self, timeout=5.0):
        """The program's exit status as the shell in xterm wrote it. The file exists, empty, a
        moment before the status is in it, so it is read until it holds a whole line."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(self.status) as status:
                    written = status.read()
                if written.endswith("\n"):
                    return written.strip()
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end")
            time.sleep(0.05)

    def cell_frames(self, row, column, frames=4, apart=0.25):
        """Screenshots of the terminal's cell at (row, column), `apart` seconds from each other,
        each as rows of (red, green, blue). xterm blinks its cursor 600 ms on and 300 ms off, so
        four frames 250 ms apart catch a blinking cursor both shown and hidden."""
        width, height = int(self.cell_width), int(self.cell_height)
        x, y = int((column - 1) * self.cell_width), int((row - 1) * self.cell_height)
        shots = []
        for index in range(frames):
            if index:
                time.sleep(apart)
            pixels = subprocess.run(["import", "-window", self.window, "-crop",
                                     "%dx%d+%d+%d" % (width, height, x, y), "+repage", "-depth",
                                     "8", "rgb:-"], env=self.environment, check=True,
                                    capture_output=True, timeout=30).stdout
            shots.append([[tuple(pixels[(line * width + dot) * 3:(line * width + dot) * 3 + 3])
                           for dot in range(width)] for line in range(height)])
        return shots

    def wait_for_row_text(self, row, text, timeout=5.0):
        """Waits until the terminal's `row` holds `text`; returns the column it starts at."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if text in screen[row - 1]:
                return screen[row - 1].index(text) + 1
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r on row %d:\n%s"
                                     % (text, row, "\n".join(screen)))
            time.sleep(0.1)

    def wait_for_blue(self, row, column, timeout=5.0):
        """Waits until the cell at (row, column) of the terminal is the form's blue: the screen is
        drawn. For urxvt, whose text cannot be printed."""
        deadline = time.monotonic() + timeout
        while True:
            pixels = [pixel for line in self.cell_frames(row, column, frames=1)[0]
                      for pixel in line]
            if all(r < 60 and g < 60 and b > 120 for r, g, b in pixels):
                return
            if time.monotonic() > deadline:
                raise AssertionError("the screen was never drawn")
            time.sleep(0.1)

    def test_the_cursor_is_as_it_was_after_quitting_and_shows_in_the_find_field(self):
        # The cursor at the shell's prompt before and after a run that opened the Find field, by
        # screenshots: the same pixels, in the terminal's default colour and in one set by the
        # user beforehand (OSC 12), in xterm (which tells its cursor), in xterm through tmux
        # and in urxvt (which tell it nothing).
        harness.require_tools("import")
        go = os.path.join(self.directory, "go")
        red = "printf '\\033]12;#ff0000\\007'; "
        # A shell's prompt and cursor, the program once told to start, then the prompt again.
        run = ("%sprintf 'before> '; while [ ! -e %s ]; do sleep 0.05; done; %%s; "
               "printf 'after> '; sleep 1000")
        program = "%s; echo $? > %s" % (shlex.quote(PROGRAM), shlex.quote(self.status))

        def in_tmux(script):
            return "tmux -L %s -f /dev/null new-session %s \\; set status off \\; " \
                   "set escape-time 0" % ("velmar-xterm-%d" % os.getpid(),
                                          shlex.quote("sh -c " + shlex.quote(script)))

        cases = [
            ("xterm", "", False), ("xterm", red, False), ("xterm", "", True),
            ("urxvt", "", False), ("urxvt", red, False),
        ]
        for terminal, colour, tmux in cases:
            with self.subTest(terminal=terminal, colour="red" if colour else "default",
                              tmux=tmux):
                if tmux and not harness.find_tool("tmux"):
                    self.skipTest("needs tmux (not installed)")
                if terminal == "urxvt" and not harness.find_tool("urxvt"):
                    self.skipTest("needs urxvt (not installed)")
                for name in (go, self.status):
                    if os.path.exists(name):
                        os.unlink(name)
                script = (run % (colour, shlex.quote(go))) % program
                self.start_xterm(in_tmux(script) if tmux else script, columns=80, rows=25,
                                 terminal=terminal)
                if tmux:
                    self.addCleanup(subprocess.run, ["tmux", "-L", "velmar-xterm-%d" % os.getpid(),
                                                     "kill-server"], env=self.environment,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                texts = terminal == "xterm"  # urxvt's text is known by where it stands
                if texts:
                    column = self.wait_for_row_text(1, "before> ") + len("before> ")
                else:
                    column = len("before> ") + 1
                    time.sleep(1.0)
                before = self.cell_frames(1, column)
                background = self.cell_frames(1, column + 3, frames=1)[0]
                self.assertTrue(all(frame == before[0] for frame in before), "steady before")
                self.assertNotEqual(before[0], background, "a cursor before")

                open(go, "w").close()
                if texts:
                    self.wait_for_text(6, 18, "IMAGE-001")
                else:
                    self.wait_for_blue(2, 2)
                self.xdotool("key", "f")
                self.xdotool("type", "abc")
                if texts:
                    typed = self.wait_for_row_text(25, "abc") + len("abc")
                else:
                    typed = len("    Find \u25ba abc") + 1
                    time.sleep(0.5)
                # The cursor in the field stands out from the blue: at least one of its frames
                # holds pixels of another colour (the blue is (0, 0, 205) or so).
                field = self.cell_frames(25, typed)
                self.assertTrue(any(not (r < 60 and g < 60 and b > 120) for frame in field
                                    for line in frame for r, g, b in line),
                                "the cursor shows on the blue")

                self.xdotool("key", "Escape")
                time.sleep(0.1)  # past the escape delay, so Escape is not taken with Return
                self.xdotool("key", "Return")
                if texts:
                    self.wait_for_text(25, 5, "  Find")
                else:
                    time.sleep(0.3)
                self.xdotool("key", "q")
                self.assertEqual(self.exit_status(), "0")
                if texts:
                    column = self.wait_for_row_text(1, "after> ") + len("after> ")
                else:
                    column = len("before> after> ") + 1
                    time.sleep(0.5)
                after = self.cell_frames(1, column)
                self.assertEqual(after, [before[0]] * len(after),
                                 "the same steady cursor, in the same colours, as before")
                self.stop(self.terminal)

    def screenshot(self, name):
        """The whole display as a PNG, in VELMAR_SCREENSHOTS when that names a directory (to be
        looked at), else in the test's own."""
        directory = os.environ.get("VELMAR_SCREENSHOTS") or self.directory
        subprocess.run(["import", "-window", "root", os.path.join(directory, name + ".png")],
                       env=self.environment, check=True, timeout=30)

    def cell_pixels(self, row, column):
        """The pixels of the terminal's cell at (row, column), as a set of (red, green, blue)."""
        return {pixel for line in self.cell_frames(row, column, frames=1)[0] for pixel in line}

    def test_the_list_and_a_filter_in_screenshots(self):
        harness.require_tools("import")
        records = [["IMAGE-%03d" % n, "Library %d" % n, "Title of %d" % n] for n in range(1, 301)]
        records[11][1] = "Harbour Library"
        records[39][2] = "The harbour at dusk"
        with open(os.path.join(self.directory, "VELMAR.DAT"), "wb") as data:
            data.write(harness.catalog(*records))

        def grey(pixels):
            return all(min(pixel) > 200 for pixel in pixels)

        def blue(pixels):
            return all(r < 60 and g < 60 and b > 120 for r, g, b in pixels)

        for columns, rows in ((80, 24), (120, 40)):
            with self.subTest(size="%dx%d" % (columns, rows)):
                self.start_xterm(columns=columns, rows=rows)
                self.wait_for_row_text(6 + max(self.top, 0), "IMAGE-001")
                self.xdotool("key", "l")
                place = "Records 1-%d of 300" % (rows - 2)
                self.assertEqual(self.wait_for_row_text(1, place), columns - len(place) + 1)
                self.wait_for_row_text(rows, "Enter Open")
                self.screenshot("list-%dx%d" % (columns, rows))
                # The cursor row in the form's colours inverted, the others blue.
                self.assertTrue(grey(self.cell_pixels(2, columns)), "the cursor row")
                self.assertTrue(blue(self.cell_pixels(3, columns)), "the row below it")
        # A filter: the text marked, yellow on blue, and on the cursor row red on grey.
        self.xdotool("key", "f")
        self.xdotool("type", "harbour")
        self.xdotool("key", "Return")
        self.wait_for_row_text(1, '2 records hold "HARBOUR"')
        self.screenshot("filter-120x40")
        column = self.wait_for_row_text(3, "The harbour") + len("The ")
        marked = self.cell_pixels(3, column)
        self.assertTrue(any(r > 200 and g > 200 and b < 100 for r, g, b in marked), "yellow")
        self.assertTrue(any(r < 60 and g < 60 and b > 120 for r, g, b in marked), "on blue")
        column = self.wait_for_row_text(2, "Harbour Library")
        marked = self.cell_pixels(2, column)
        self.assertTrue(any(r > 150 and g < 60 and b < 60 for r, g, b in marked), "red")
        self.assertTrue(any(min(pixel) > 200 for pixel in marked), "on grey")
        self.xdotool("key", "Escape")
        time.sleep(0.1)  # past the escape delay
        self.xdotool("key", "Escape")
        self.wait_for_row_text(6 + self.top, "IMAGE-001")
        self.xdotool("key", "q")
        self.assertEqual(self.exit_status(), "0")

    def test_the_wheel_and_clicks_as_a_user_gives_them(self):
        self.start_xterm()
        self.wait_for_text(6, 18, "IMAGE-001")
        self.point_at(12, 40)
        self.xdotool("click", str(WHEEL_DOWN), "click", str(WHEEL_DOWN))
        self.wait_for_text(6, 18, "IMAGE-003")
        self.xdotool("click", str(WHEEL_UP))
        self.wait_for_text(6, 18, "IMAGE-002")
        # A click away from the menu does nothing; on About it shows the first page, and a click
        # and a wheel step leave the two pages.
        self.xdotool("click", "1")
        self.point_at(25, 60)
        self.xdotool("click", "1")
        self.wait_for_text(25, 28, ABOUT_PROMPT)
        self.point_at(10, 10)
        self.xdotool("click", "1")
        self.wait_for_text(19, 7, MORE_INFO)
        self.xdotool("click", str(WHEEL_DOWN))
        self.wait_for_text(6, 18, "IMAGE-002")
        self.point_at(25, 71)
        self.xdotool("click", "1")
        self.assertEqual(self.exit_status(), "0")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_xterm.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
