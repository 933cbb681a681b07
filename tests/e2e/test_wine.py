"""The Windows build end to end under wine: velmar.exe in a tmux pane with its output through a
pipe (wine's console shows no VT screen of its own; a pipe hands the same bytes to tmux), its
standard input the pane's console, and the program's own exit status recorded, not the pipe's.
Start-up, every command key, Find with accents typed as UTF-8, Esc and Ctrl+C stopping a long
search, About, the View, a missing catalog, Ctrl+C at the Find prompt, quitting; printouts through
wine's spooler to a private scheduler, drawn as pages (one job, one page; accents and margins in a
PDF; a job the frozen scheduler does not answer cancelled, and none sent behind it); no console; a
catalog another program holds, and directories named with a trailing backslash and in long form;
then the export, byte for byte the Linux build's, on random catalogs.

Run as: python3 test_wine.py /path/to/velmar [/path/to/velmar.exe]
Without the second argument, velmar.exe is taken from build-windows/ of the source tree (or
VELMAR_WINDOWS_PROGRAM); the suite is skipped with one line where wine or velmar.exe is missing.
"""

import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import spooler  # noqa: E402
import test_spooler  # noqa: E402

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


def wine_prefix():
    """The wine prefix of these tests, beside velmar.exe: not the unit tests' one, whose printer
    list must hold none of the printers the spooler tests here give wine."""
    return os.path.join(os.path.dirname(WINDOWS_PROGRAM), "wine-e2e")


def wine_command():
    return shutil.which("wine64") or (os.path.join(WINE_DIRECTORY, "wine64")
                                      if os.access(os.path.join(WINE_DIRECTORY, "wine64"), os.X_OK)
                                      else None)


def warm_up():
    """Makes the prefix and starts the wine server and its services, before any session's clock
    runs: velmar.exe once, its system libraries loaded, in the environment the tests give."""
    prefix = wine_prefix()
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
    prefix = wine_prefix()
    warm_up()
    launcher_directory = tempfile.mkdtemp(prefix="velmar-e2e-wine-")
    environment = {"WINEPREFIX": os.path.realpath(prefix), "WINEDEBUG": "-all",
                   "WINEDLLOVERRIDES": "mscoree,mshtml=",
                   "PATH": WINE_DIRECTORY + ":" + os.environ.get("PATH", "")}
    exports = "".join("export %s=%s\n" % (name, shlex.quote(value))
                      for name, value in environment.items())
    # Wine's spooler asks the print server for its printers as the program starts: the test's
    # own where it has one (SpoolerTest), never the machine's.
    exports += 'export CUPS_SERVER="${CUPS_SERVER:-/nonexistent/velmar-e2e-wine/cups.sock}"\n'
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
    """A printout through wine's spooler to a private print server: drawn as pages (wine's
    PostScript driver makes them), to a queue that keeps the job and to a PDF printer."""

    @classmethod
    def setUpClass(cls):
        spooler.cupsd_or_skip()
        cls.unshare = harness.namespace_command()

    def setUp(self):
        self.queue = spooler.started_spooler(self, self.unshare)
        warm_up()  # wine takes the new server's printers into its own list

    def started_on_the_sample(self, *arguments, record=1):
        """velmar.exe on the sample catalog, showing its record `record` (from 1)."""
        with open(os.path.join(SOURCE, "examples", "VELMAR.DAT"), "rb") as sample:
            session = harness.started(self, os.path.join(launcher_directory, "velmar"),
                                      sample.read(), "VLM0001", timeout=30, arguments=arguments)
        for number in range(2, record + 1):
            session.send("Right")
            session.wait_for_text(6, 18, "VLM%04d" % number)
        return session

    def pdf_of(self, session, image_name):
        """The PDF the "pdf" queue made of the printout of `image_name`, once whole."""
        def made():
            return [path for path in self.queue.pdf_files() if image_name in path]
        session.wait_for(made, timeout=60, what="the PDF")
        pdf = made()[0]
        session.wait_for(lambda: subprocess.run(["pdftotext", pdf, "-"], capture_output=True)
                         .returncode == 0, timeout=30, what="a whole PDF")
        return pdf

    def require_pdf(self):
        if not self.queue.has_pdf:
            self.skipTest("CUPS-PDF is not installed, or no private mount namespace is allowed "
                          "for its settings")
        harness.require_tools("pdftotext", "pdftoppm")

    def test_a_printout_is_one_job_of_one_page_named_and_to_the_default_printer(self):
        for arguments in (["--printer=capture"], []):
            with self.subTest(arguments=arguments):
                jobs = len(self.queue.jobs())
                session = ConsoleTest.started(self, arguments=arguments)
                session.send("p")
                session.wait_for(lambda: len(self.queue.jobs()) > jobs, timeout=30,
                                 what="the job")
                title, printout = self.queue.jobs()[-1]
                self.assertEqual(title, "velmar: IMAGE-001")
                self.assertTrue(printout.startswith(b"%!PS"), "drawn as pages")
                self.assertEqual(re.findall(rb"%%Pages: (\d+)", printout)[-1], b"1")
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)

    def test_accents_print_as_themselves_within_margins_on_every_page(self):
        self.require_pdf()
        session = self.started_on_the_sample("--printer=pdf", record=7)
        session.send("p")
        pdf = self.pdf_of(session, "VLM0007")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              text=True).stdout
        self.assertIn("Title: Café terrace on the old square", text)
        self.assertIn("crème brûlée", text)
        margins = test_spooler.page_margins(pdf)
        self.assertEqual(len(margins), 1, "one page ejected for the printout")
        self.assertGreaterEqual(min(margins[0]), test_spooler.LEAST_MARGIN_CM)

        # A record of 200 printed lines runs to pages, each within the margins.
        launcher = os.path.join(launcher_directory, "velmar")
        long_session = harness.started(self, launcher, harness.catalog(test_spooler.PAGES),
                                       arguments=["--printer=pdf"])
        long_session.wait_for(lambda: "0123456789" in "".join(long_session.screen()),
                              timeout=30, what="the record")
        long_session.send("P")
        margins = test_spooler.page_margins(self.pdf_of(long_session, "IMAGE-PAGES"))
        self.assertGreater(len(margins), 1, "the printout runs to pages")
        for page, edges in enumerate(margins, 1):
            with self.subTest(page=page):
                self.assertGreaterEqual(min(edges), test_spooler.LEAST_MARGIN_CM,
                                        "top, bottom, left, right: %r cm" % (edges,))
        self.assertLess(min(margins[0]), 2.0, "the page is used, not shrunk")

    def test_a_job_the_frozen_spooler_does_not_answer_is_cancelled_and_never_prints(self):
        # Wine's spooler asks the print server about a printer at a program's first job, which
        # the frozen server does not answer.
        session = ConsoleTest.started(self, arguments=["--printer=capture"])
        self.queue.freeze()
        session.send("p")
        session.wait_for_text(25, 5, spooler.printer_message(
            "capture", "No answer in 5 s; job cancelled"), timeout=15)
        session.send("x")
        session.wait_for_menu()
        # A second printout is not queued behind the first, which the spooler still holds.
        session.send("p")
        session.wait_for_text(25, 5, spooler.printer_message(
            "capture", "Still no answer to the last job"), timeout=2)
        session.send("x")
        session.wait_for_menu()
        self.queue.thaw()
        time.sleep(5.0)  # time enough for a job to come through, were one on its way
        self.assertEqual(self.queue.jobs(), [], "nothing of the jobs given up on printed")
        session.send("p")
        session.wait_for(lambda: len(self.queue.jobs()) == 1, timeout=30, what="the job")
        time.sleep(2.0)
        self.assertEqual(len(self.queue.jobs()), 1, "printed once")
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
        prefix = wine_prefix()
        result = subprocess.run([WINE_RUN, prefix, WINDOWS_PROGRAM, os.path.join(SOURCE, "examples")],
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"velmar: needs a console: run it in Windows Terminal, "
                                        b"the console window, or winpty\n")
        self.assertEqual(result.stdout, b"")


    def test_an_accented_name_comes_back_on_standard_error_as_it_was_given(self):
        prefix = wine_prefix()
        name = "/tmp/velmar-missing-caf\u00e9-\u20ac-\u65e5.dat"
        result = subprocess.run([WINE_RUN, prefix, WINDOWS_PROGRAM, "--export=csv", name],
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode("utf-8"),
                         "velmar: %s: No such file or directory\n" % name)


# A Windows program that opens the file it is given for reading, shared with nobody, says "held"
# and keeps it open until its standard input closes.
HOLDER_SOURCE = r"""
#include <windows.h>
#include <stdio.h>
int wmain(int argc, wchar_t **argv) {
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (argc < 2 || file == INVALID_HANDLE_VALUE) return 1;
  puts("held");
  fflush(stdout);
  while (getchar() != EOF) {
  }
  CloseHandle(file);
  return 0;
}
"""


def windows_path(path):
    """`path` of this machine as wine names it: on drive Z:, with backslashes."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class FileNameTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="velmar-e2e-wine-names-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.prefix = wine_prefix()

    def exported(self, catalog):
        return subprocess.run([WINE_RUN, self.prefix, WINDOWS_PROGRAM, "--export=csv", catalog],
                              capture_output=True, timeout=60)

    def test_a_catalog_another_program_holds_shared_with_nobody_is_in_use(self):
        compiler = shutil.which("x86_64-w64-mingw32-gcc-posix") or \
            shutil.which("x86_64-w64-mingw32-gcc")
        if compiler is None:
            self.skipTest("needs x86_64-w64-mingw32-gcc (gcc-mingw-w64-x86-64-posix)")
        source = os.path.join(self.directory, "hold.c")
        with open(source, "w") as code:
            code.write(HOLDER_SOURCE)
        holder = os.path.join(self.directory, "hold.exe")
        subprocess.run([compiler, "-municode", "-o", holder, source], check=True)
        catalog = os.path.join(self.directory, "VELMAR.DAT")
        with open(catalog, "wb") as data:
            data.write(CATALOG)
        environment = dict(os.environ, WINEPREFIX=os.path.realpath(self.prefix),
                           WINEDEBUG="-all", PATH=WINE_DIRECTORY + ":" + os.environ["PATH"])
        holding = subprocess.Popen([wine_command(), holder, windows_path(catalog)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=environment)
        try:
            self.assertEqual(holding.stdout.readline().strip(), b"held")
            result = self.exported(catalog)
        finally:
            holding.communicate(timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode("utf-8"),
                         "velmar: %s: In use by another program\n" % catalog)
        self.assertEqual(self.exported(catalog).returncode, 0, "let go, it opens")

    def test_a_directory_named_with_a_trailing_backslash_or_in_long_form(self):
        with_catalog = os.path.join(self.directory, "Katalog")
        os.mkdir(with_catalog)
        with open(os.path.join(with_catalog, "VELMAR.DAT"), "wb") as data:
            data.write(CATALOG)
        expected = subprocess.run([PROGRAM, "--export=csv", with_catalog],
                                  capture_output=True, timeout=30).stdout
        for name in (windows_path(with_catalog) + "\\", "\\\\?\\" + windows_path(with_catalog),
                     "\\\\?\\" + windows_path(with_catalog) + "\\"):
            with self.subTest(name=name):
                result = self.exported(name)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, expected)
        # Where the directory holds no catalog, the name it tried is joined by a backslash.
        empty = windows_path(self.directory) + "\\"
        result = self.exported(empty)
        self.assertEqual(result.stderr.decode("utf-8"),
                         "velmar: %sVELMAR.DAT: No such file or directory\n" % empty)


class ExportTest(unittest.TestCase):
    def test_the_export_is_the_linux_builds_byte_for_byte(self):
        generator = random.Random(21)
        directory = tempfile.mkdtemp(prefix="velmar-e2e-wine-export-")
        self.addCleanup(shutil.rmtree, directory, True)
        prefix = wine_prefix()
        for round_number in range(6):
            path = os.path.join(directory, "VELMAR%d.DAT" % round_number)
            with open(path, "wb") as data:
                data.write(random_catalog(generator))
            for format_name in ("csv", "jsonl", "csv-excel"):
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
