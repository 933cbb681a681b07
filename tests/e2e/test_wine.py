"""The Windows build end to end under wine: velmar.exe in a tmux pane with its output through a
pipe (wine's console shows no VT screen of its own; a pipe hands the same bytes to tmux), its
standard input the pane's console, and the program's own exit status recorded, not the pipe's.
Start-up, every command key, Find with accents typed as UTF-8, Esc and Ctrl+C stopping a long
search, About, the View, a missing catalog, Ctrl+C at the Find prompt, quitting; a printout
through wine's spooler to a private scheduler; no console; then the export, byte for byte the Linux build's,
on random catalogs.

Run as: python3 test_wine.py /path/to/velmar [/path/to/velmar.exe]
Without the second argument, velmar.exe is taken from build-windows/ of the source tree (or
VELMAR_WINDOWS_PROGRAM); the suite is skipped with one line where wine or velmar.exe is missing.
"""

import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import spooler  # noqa: E402

PROGRAM = None  # the Linux build
WINDOWS_PROGRAM = None
SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WINE_RUN = os.path.join(SOURCE, "cmake", "wine-run")
WINE_DIRECTORY = "/usr/lib/wine"

FIND_PROMPT = "Find ► "
NOT_FOUND = "Not Found.  Press any key to continue..."
ABOUT_PROMPT = "Press any key to continue..."
VIEW_KEYS = "  Esc Back to the form"
BREAK_STATUS = 130
SEARCH_STOPPED = "Search stopped."

CATALOG = harness.catalog(
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
    ["IMAGE-002", "Second library", "Caf\u00e9 terrace in the rain"],
    ["IMAGE-003", "Third library", "Mountains in snow", "Line one", "Line two"],
)

launcher_directory = None


def wine_command():
    return shutil.which("wine64") or (os.path.join(WINE_DIRECTORY, "wine64")
                                      if os.access(os.path.join(WINE_DIRECTORY, "wine64"), os.X_OK)
                                      else None)


def warm_up():
    """Makes the prefix and starts the wine server and its services, before any session's clock
    runs: velmar.exe once, its system libraries loaded, in the environment the tests give."""
    prefix = os.path.join(os.path.dirname(WINDOWS_PROGRAM), "wine")
    subprocess.run([WINE_RUN, prefix, WINDOWS_PROGRAM, "--version"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)


def setUpModule():
    global launcher_directory
    if wine_command() is None:
        print("skipped: needs wine64 (not installed; Debian: wine wine64)", file=sys.stderr)
        raise unittest.SkipTest("needs wine64")
    if not WINDOWS_PROGRAM or not os.path.exists(WINDOWS_PROGRAM):
        print("skipped: needs velmar.exe (make windows)", file=sys.stderr)
        raise unittest.SkipTest("needs velmar.exe")
    harness.require_tools("tmux")
    prefix = os.path.join(os.path.dirname(WINDOWS_PROGRAM), "wine")
    warm_up()
    launcher_directory = tempfile.mkdtemp(prefix="velmar-e2e-wine-")
    environment = {"WINEPREFIX": os.path.realpath(prefix), "WINEDEBUG": "-all",
                   "WINEDLLOVERRIDES": "mscoree,mshtml=",
                   "PATH": WINE_DIRECTORY + ":" + os.environ.get("PATH", "")}
    exports = "".join("export %s=%s\n" % (name, shlex.quote(value))
                      for name, value in environment.items())
    # The program's status is kept aside, since a pipeline's status is its last command's. Ctrl+C
    # in the pane reaches the whole job as SIGINT: wine makes it the console's Ctrl+C, and the
    # pipe's reader and this script stay for the program's last bytes and its status.
    with open(os.path.join(launcher_directory, "velmar"), "w") as script:
        script.write("#!/bin/sh\n" + exports +
                     "trap : INT\n"
                     "status=$(mktemp)\n"
                     "{ trap : INT; wine64 %s \"$@\"; echo $? > \"$status\"; } | (trap '' INT; exec cat)\n"
                     "code=$(cat \"$status\"); rm -f \"$status\"; exit \"$code\"\n"
                     % shlex.quote(WINDOWS_PROGRAM))
    os.chmod(os.path.join(launcher_directory, "velmar"), 0o755)


def tearDownModule():
    if launcher_directory:
        shutil.rmtree(launcher_directory, ignore_errors=True)


class ConsoleTest(unittest.TestCase):
    def started(self, data=CATALOG, arguments=()):
        session = harness.Session(os.path.join(launcher_directory, "velmar"), data,
                                  arguments=arguments)
        self.addCleanup(session.close)
        session.start()
        if data is not None:
            session.wait_for_text(6, 18, "IMAGE-001", timeout=30)
        return session

    def find(self, session, text):
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send_text(text)
        session.wait_for_text(25, 12, text)
        session.send("Enter")

    def test_start_up_and_the_keys_that_move_between_records(self):
        session = self.started()
        self.assertEqual(session.text_at(3, 9, 14), "VELMAR CATALOG")
        self.assertEqual(session.text_at(25, harness.MENU_COLUMN, len(harness.MENU)), harness.MENU)
        self.assertEqual(session.pane("alternate_on", "cursor_flag"),
                         {"alternate_on": "1", "cursor_flag": "0"})
        for key, image in [("Right", "IMAGE-002"), ("Space", "IMAGE-003"), ("Left", "IMAGE-002"),
                           ("Up", "IMAGE-001"), ("Down", "IMAGE-003"), ("Enter", "IMAGE-001")]:
            with self.subTest(key=key):
                session.send(key)
                session.wait_for_text(6, 18, image)
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)

    def test_find_with_accents_find_next_and_not_found(self):
        session = self.started()
        self.find(session, "library")
        session.wait_for_text(6, 18, "IMAGE-002")
        session.send("n")
        session.wait_for_text(6, 18, "IMAGE-003")
        self.find(session, "zzz")
        session.wait_for_text(25, 5, NOT_FOUND)
        session.send("x")
        session.wait_for_menu()
        # Typed as UTF-8, in capitals: the search ignores the case of accented letters too.
        self.find(session, "CAFÉ")
        session.wait_for_text(6, 18, "IMAGE-002")
        self.assertEqual(session.text_at(10, 13, 24), "Café terrace in the rain")
        session.send("Q")
        self.assertEqual(session.wait_exit(), 0)

    def test_about_the_view_and_a_printout_to_a_named_file(self):
        session = self.started(arguments=["--printer=./paper"])
        paper = os.path.join(session.directory, "paper")
        open(paper, "wb").close()

        def printed():
            with open(paper, "rb") as printout:
                return printout.read().decode("utf-8")

        session.send("p")
        session.wait_for(lambda: "Boats and gulls" in printed(), what="the printout")
        self.assertIn("IMAGE-001", printed())
        session.send("a")
        session.wait_for_text(25, 28, ABOUT_PROMPT)
        session.send("x")
        session.send("x")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("v")
        session.wait_for_text(25, 5, VIEW_KEYS)
        self.assertEqual(session.text_at(2, 1, 20), "Image Name: IMAGE-00")
        session.send("Escape")
        session.wait_for_menu()
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_esc_and_ctrl_c_stop_a_long_search(self):
        # A line of the third record holds a sparse run of NULs the scan reads for seconds.
        session = harness.Session(os.path.join(launcher_directory, "velmar"), None)
        self.addCleanup(session.close)
        path = os.path.join(session.directory, "VELMAR.DAT")
        with open(path, "wb") as data:
            data.write(harness.catalog(["IMAGE-001"], ["IMAGE-002", "Second library"]) +
                       b"IMAGE-003\r\nx")
            data.seek(2 << 30, os.SEEK_CUR)
            data.write(b"y\r\n'PA\r\n" + harness.catalog(["IMAGE-004", "needle"]))
        if os.stat(path).st_blocks * 512 > 1 << 20:
            self.skipTest("the file system here makes no sparse files")
        session.start()
        session.wait_for_text(6, 18, "IMAGE-001", timeout=30)
        for key in ("Escape", "C-c"):
            with self.subTest(key=key):
                self.find(session, "needle")
                session.wait_for_text(25, 5, "Searching...")
                session.send(key)
                session.wait_for_text(25, 5, SEARCH_STOPPED)
                self.assertEqual(session.text_at(6, 18, 9), "IMAGE-001")
                session.send("x")
                session.wait_for_menu()
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_ctrl_c_at_the_find_prompt_ends_with_status_130(self):
        session = self.started()
        session.send("f")
        session.wait_for_text(25, 5, FIND_PROMPT)
        session.send("C-c")
        self.assertEqual(session.wait_exit(), BREAK_STATUS)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)

    def test_a_missing_catalog_shows_the_box_and_ends_with_status_1(self):
        session = self.started(None)
        session.wait_for_text(2, 4, "║ Velmar found no catalog", timeout=30)
        session.send("x")
        self.assertEqual(session.wait_exit(), 1)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)


class SpoolerTest(unittest.TestCase):
    def test_a_printout_reaches_the_spoolers_queue_byte_for_byte(self):
        queue = spooler.started_spooler(self)
        warm_up()
        for arguments in (["--printer=capture"], []):
            with self.subTest(arguments=arguments):
                jobs = len(queue.jobs())
                session = ConsoleTest.started(self, arguments=arguments)
                session.send("p")
                session.wait_for(lambda: len(queue.jobs()) > jobs, timeout=30, what="the job")
                title, printout = queue.jobs()[-1]
                self.assertEqual(title, "velmar: IMAGE-001")
                self.assertIn(b"Image Name: IMAGE-001", printout)
                self.assertIn(b"\r\n", printout)
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)


def random_catalog(generator):
    """Records of random texts: accents, blanks, quotes, commas, control codes, now and then a
    line end of LF alone or an end-of-data mark."""
    alphabet = b"abcXYZ 019,\"';\t\x82\x8a\xe1\x01\x7f\xff"
    lines = []
    for _ in range(generator.randint(0, 40)):
        for _ in range(generator.randint(1, 9)):
            lines.append(bytes(generator.choice(alphabet)
                               for _ in range(generator.randint(0, 60))))
        lines.append(b"'PA")
    data = b"".join(line + generator.choice([b"\r\n", b"\r\n", b"\n"]) for line in lines)
    if generator.random() < 0.2:
        data += b"\x1a" + data[:50]
    return data


class WithoutConsoleTest(unittest.TestCase):
    def test_without_a_console_one_line_says_so_and_the_status_is_1(self):
        prefix = os.path.join(os.path.dirname(WINDOWS_PROGRAM), "wine")
        result = subprocess.run([WINE_RUN, prefix, WINDOWS_PROGRAM, os.path.join(SOURCE, "examples")],
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"velmar: needs a console: run it in Windows Terminal, "
                                        b"the console window, or winpty\n")
        self.assertEqual(result.stdout, b"")


    def test_an_accented_name_comes_back_on_standard_error_as_it_was_given(self):
        prefix = os.path.join(os.path.dirname(WINDOWS_PROGRAM), "wine")
        name = "/tmp/velmar-missing-caf\u00e9-\u20ac-\u65e5.dat"
        result = subprocess.run([WINE_RUN, prefix, WINDOWS_PROGRAM, "--export=csv", name],
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode("utf-8"),
                         "velmar: %s: No such file or directory\n" % name)


class ExportTest(unittest.TestCase):
    def test_the_export_is_the_linux_builds_byte_for_byte(self):
        generator = random.Random(21)
        directory = tempfile.mkdtemp(prefix="velmar-e2e-wine-export-")
        self.addCleanup(shutil.rmtree, directory, True)
        prefix = os.path.join(os.path.dirname(WINDOWS_PROGRAM), "wine")
        for round_number in range(6):
            path = os.path.join(directory, "VELMAR%d.DAT" % round_number)
            with open(path, "wb") as data:
                data.write(random_catalog(generator))
            for format_name in ("csv", "jsonl"):
                with self.subTest(catalog=round_number, format=format_name):
                    linux = subprocess.run([PROGRAM, "--export=" + format_name, path],
                                           capture_output=True, timeout=30)
                    windows = subprocess.run([WINE_RUN, prefix, WINDOWS_PROGRAM,
                                              "--export=" + format_name, path],
                                             capture_output=True, timeout=60)
                    self.assertEqual(windows.returncode, linux.returncode)
                    self.assertEqual(windows.stdout, linux.stdout)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        WINDOWS_PROGRAM = os.path.abspath(sys.argv.pop(1))
    else:
        WINDOWS_PROGRAM = os.environ.get("VELMAR_WINDOWS_PROGRAM",
                                         os.path.join(SOURCE, "build-windows", "velmar.exe"))
    unittest.main()
