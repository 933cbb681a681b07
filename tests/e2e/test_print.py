"""Printing end to end: a printout on the printer device and a printer that is not there.

The program always prints to /dev/lp0. Each run here gets a private mount namespace with its own
/dev (a tmpfs holding the usual nodes), where /dev/lp0 is a symbolic link to a file of the test.
The tests are skipped when this machine does not allow such a namespace.

Run as: python3 test_print.py /path/to/velmar
"""

import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

MESSAGE = "Please check your printer.  Press any key to continue..."
MENU = "Find Record..."

# Builds the private /dev and runs the rest of its arguments in it: $1 the test's directory,
# which holds "paper" (the printer, once the test writes it), then the command.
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


def catalog(*records):
    """VELMAR.DAT bytes: each record's lines and its marker line, CR LF after each."""
    lines = []
    for record in records:
        lines += list(record) + ["'PA"]
    return "".join(line + "\r\n" for line in lines).encode("cp437")


TWO_RECORDS = catalog(
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
    ["IMAGE-002", "Second library", "A field of poppies", "", "Red and green", "", "Summer"],
)

SECOND_PRINTOUT = (
    b"Image Name: IMAGE-002\r\n\r\n"
    b"Library Name: Second library\r\n\r\n"
    b"Title: A field of poppies\r\n\r\n"
    b"Description:\r\nRed and green\r\nSummer\r\n\r\n\r\n")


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


class PrintTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unshare = namespace_command()
        if cls.unshare is None:
            raise unittest.SkipTest(
                "a private mount namespace is not permitted here (unshare --mount failed), so "
                "/dev/lp0 cannot be replaced by a test file")

    def started(self):
        """The program on TWO_RECORDS with /dev/lp0 leading to self.paper (not yet there)."""
        self.directory = tempfile.mkdtemp(prefix="velmar-e2e-print-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.paper = os.path.join(self.directory, "paper")
        setup = os.path.join(self.directory, "setup.sh")
        with open(setup, "w") as script:
            script.write(NAMESPACE_SETUP)
        launcher = os.path.join(self.directory, "velmar-with-printer")
        with open(launcher, "w") as script:
            script.write("#!/bin/sh\nexec %s\n" % shlex.join(
                self.unshare + ["sh", setup, self.directory, PROGRAM]))
        os.chmod(launcher, stat.S_IRWXU)
        session = harness.Session(launcher, TWO_RECORDS)
        self.addCleanup(session.close)
        session.start()
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-002")
        return session

    def printed(self):
        try:
            with open(self.paper, "rb") as paper:
                return paper.read()
        except FileNotFoundError:
            return None

    def test_printouts_go_to_the_printer_one_after_the_other_and_the_screen_stays(self):
        session = self.started()
        open(self.paper, "wb").close()
        before = session.screen()
        session.send("p")
        session.wait_for(lambda: self.printed() == SECOND_PRINTOUT, what="the printout")
        session.send("P")
        session.wait_for(lambda: self.printed() == SECOND_PRINTOUT * 2, what="the second copy")
        self.assertEqual(session.screen(), before)
        self.assertEqual(session.bells(), 0)
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_a_missing_printer_is_reported_and_the_next_print_tries_again(self):
        session = self.started()
        before = session.screen()
        session.send("P")
        session.wait_for_text(25, 5, MESSAGE)
        self.assertEqual(session.bells(), 2)  # the two tones, each a bell here
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-002")
        self.assertIsNone(self.printed(), "the device is never created")
        session.send("x")
        session.wait_for_text(25, 7, MENU)
        self.assertEqual(session.screen(), before)

        open(self.paper, "wb").close()  # the printer is back
        session.send("p")
        session.wait_for(lambda: self.printed() == SECOND_PRINTOUT, what="the printout")
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_print.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
