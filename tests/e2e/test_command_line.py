"""The command line end to end: --help, --version and usage errors without a terminal, and the
catalog found from CATALOG (a file, a directory, a name in another case, awkward names) in a
real run in tmux.

Run as: python3 test_command_line.py /path/to/velmar
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

SYNOPSIS = (b"Usage: velmar [--printer=DEST] [--no-mouse] [--] [CATALOG]\n"
            b"       velmar --export=FORMAT [--find=TEXT [--field=FIELD]] [--] [CATALOG]\n"
            b"       velmar -h | --help | --version\n")

TWO_RECORDS = harness.catalog(["IMAGE-001", "First library"], ["IMAGE-002", "Second library"])


def run(arguments, **options):
    """The program run with `arguments` and no terminal: stdin from /dev/null, output caught."""
    return subprocess.run([PROGRAM] + arguments, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=5, **options)


class WithoutTerminalTest(unittest.TestCase):
    def test_help_and_version_write_to_standard_output_only(self):
        for arguments, first_line in [(["--help"], SYNOPSIS), (["-h"], SYNOPSIS),
                                      (["--version"], b"velmar 1.0.0\n")]:
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.startswith(first_line), result.stdout)
                self.assertEqual(result.stderr, b"")
                self.assertNotIn(b"\x1b", result.stdout)

    def test_a_write_error_on_standard_output_is_one_line_and_status_1(self):
        for arguments in (["--help"], ["--version"]):
            with self.subTest(arguments=arguments), open("/dev/full", "wb") as full:
                result = subprocess.run([PROGRAM] + arguments, stdin=subprocess.DEVNULL,
                                        stdout=full, stderr=subprocess.PIPE, timeout=5)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr,
                                 b"velmar: cannot write to standard output: "
                                 b"No space left on device\n")

    def test_usage_errors_name_the_problem_then_show_the_synopsis_with_status_2(self):
        cases = [
            (["--bogus"], b"velmar: unknown option: --bogus"),
            (["--no-mouse", "--no-mouse"], b"velmar: option given twice: --no-mouse"),
            (["--printer="], b"velmar: --printer= names no destination"),
            (["--printer", "lp"],
             b"velmar: --printer takes its destination in the same word: --printer=DEST"),
            (["a.dat", "b.dat"], b"velmar: more than one catalog: b.dat"),
            (["--export=csv", "--printer=lp"],
             b"velmar: --export does not go with the browser's options: --printer=lp"),
            (["--export=csv", "--no-mouse"],
             b"velmar: --export does not go with the browser's options: --no-mouse"),
            (["--export"],
             b"velmar: --export takes its format in the same word: --export=csv, jsonl or csv-excel"),
            (["--export=xml"], b"velmar: the export format is neither csv, jsonl nor csv-excel: --export=xml"),
            (["--help", "--version"], b"velmar: --help stands alone"),
            (["--x\x1b]0;owned\x07\x7f"],
             b"velmar: unknown option: --x\\x1B]0;owned\\x07\\x7F"),
        ]
        for arguments, problem in cases:
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, problem + b"\n" + SYNOPSIS)


class CatalogTest(unittest.TestCase):
    """Runs in tmux in a directory laid out by the test."""

    def session(self, arguments, entries):
        """A started run with `arguments` in a current directory holding `entries`: a dict of
        relative paths (bytes allowed) to file contents, None for a directory, "fifo" for a
        FIFO."""
        launch = tempfile.mkdtemp(prefix="velmar-e2e-launch-")
        self.addCleanup(shutil.rmtree, launch, True)
        self.stderr_path = os.path.join(launch, "stderr")
        session = harness.Session(harness.write_launcher(
            os.path.join(launch, "velmar-with-arguments"), [PROGRAM, *arguments],
            stderr=self.stderr_path))
        self.addCleanup(session.close)
        for name, content in entries.items():
            path = os.path.join(os.fsencode(session.directory), os.fsencode(name))
            if content is None:
                os.makedirs(path, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if content == "fifo":
                os.mkfifo(path)
            else:
                with open(path, "wb") as data:
                    data.write(content)
        session.start()
        return session

    def stderr(self):
        with open(self.stderr_path, "rb") as stderr:
            return stderr.read()

    def test_the_catalog_is_found_from_a_file_or_a_directory_in_any_case(self):
        cases = [
            ([], {"velmar.dat": TWO_RECORDS}),
            (["sub"], {"sub/Velmar.Dat": TWO_RECORDS, "sub/velmar.dat": b"'PA\r\n"}),
            (["--", "-my catalog's \"copy\".dat"], {"-my catalog's \"copy\".dat": TWO_RECORDS}),
            ([b"caf\xe9/"], {b"caf\xe9/VELMAR.DAT": TWO_RECORDS}),
            (["-"], {"-": TWO_RECORDS}),
        ]
        for arguments, entries in cases:
            with self.subTest(arguments=arguments):
                session = self.session(arguments, entries)
                session.wait_for_text(6, 18, "IMAGE-001")
                session.send("Right")
                session.wait_for_text(6, 18, "IMAGE-002")
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                self.assertEqual(self.stderr(), b"")

    def test_a_catalog_that_cannot_be_opened_names_the_file_tried_then_ends_with_status_1(self):
        gone = "No such file or directory"
        cases = [
            # arguments, entries, the file as row 25 shows it, the stderr line after "velmar: "
            (["nope.dat"], {"VELMAR.DAT": TWO_RECORDS}, "nope.dat", b"nope.dat: " + gone.encode()),
            (["sub"], {"sub/other.dat": TWO_RECORDS}, "sub/VELMAR.DAT",
             b"sub/VELMAR.DAT: " + gone.encode()),
            (["--", "-gone's \"name\""], {}, "-gone's \"name\"",
             b"-gone's \"name\": " + gone.encode()),
            (["fifo.dat"], {"fifo.dat": "fifo"}, "fifo.dat", b"fifo.dat: not a regular file"),
            (["/dev/null"], {}, "/dev/null", b"/dev/null: not a regular file"),
            ([], {"VELMAR.DAT": None}, "VELMAR.DAT", b"VELMAR.DAT: Is a directory"),
            ([b"bad\x1b[2J\xff"], {}, "bad?[2J?", b"bad\\x1B[2J\\xFF: " + gone.encode()),
        ]
        for arguments, entries, shown, line in cases:
            with self.subTest(arguments=arguments):
                session = self.session(arguments, entries)
                # The reason after the name, the name cut at its front where the row needs it.
                reason = line.decode().split(": ", 1)[1]
                session.wait_for(lambda: (shown[-7:] + ": " + reason[:15]) in session.row(25),
                                 what="the name and the reason")
                self.assertTrue(session.row(25)[4:].startswith("Cannot read "))
                self.assertTrue(session.row(25).rstrip().endswith(".  Press any key to continue..."))
                self.assertNotIn("Velmar found no catalog", "".join(session.screen()))
                session.send("x")
                self.assertEqual(session.wait_exit(), 1)
                self.assertEqual(self.stderr(), b"velmar: " + line + b"\n")

    def test_only_a_missing_catalog_in_the_current_directory_unnamed_shows_the_framed_notice(self):
        session = self.session([], {"sub/VELMAR.DAT": TWO_RECORDS})
        session.wait_for_text(2, 4, "║ Velmar found no catalog: VELMAR.DAT is not in the current directory.")
        session.send("x")
        self.assertEqual(session.wait_exit(), 1)
        self.assertEqual(self.stderr(), b"velmar: VELMAR.DAT: No such file or directory\n")

    def test_a_catalog_with_lf_line_ends_browses_and_searches(self):
        lines = [b"IMAGE-001", b"First library", b"'PA", b"IMAGE-002", b"Harbour", b"'PA",
                 b"IMAGE-003", b"Third", b"'PA"]
        session = self.session([], {"VELMAR.DAT": b"\n".join(lines) + b"\n"})
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-002")
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-003")
        session.send("Up")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("f")
        session.send_text("harbour")
        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-002")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_command_line.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
