"""What a whole session does to files, watched by strace: it browses with every arrow, searches
with F and N, prints, shows About and quits, and in all that opens no file for writing but the
printer and the terminal itself (opened once more, to write the screen without waiting), writes
only to the terminal and the printer, and creates, renames, truncates or removes nothing. Printing through the spooler (a private cupsd, spooler.PrivateSpooler) opens no file for
writing at all and writes only to the terminal and the spooler's socket.

The printer is a file of the test at /dev/lp0 in a private mount namespace
(harness.printer_launcher). Skipped when strace is missing or such a namespace is not allowed.

Run as: python3 test_syscalls.py /path/to/velmar
"""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import spooler  # noqa: E402

PROGRAM = None

PRINTER = "/dev/lp0"
TERMINAL = 1  # the program writes the screen to its standard output, the terminal
ABOUT_PROMPT = "Press any key to continue..."

OPENING = ("open", "openat", "openat2", "creat")
WRITING = ("write", "pwrite64", "writev", "pwritev", "pwritev2")
CHANGING = ("rename", "renameat", "renameat2", "unlink", "unlinkat", "truncate", "ftruncate",
            "mkdir", "mkdirat")
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")
# The program's own pipe, which its signal handlers write to so that a wait ends: no file.
PIPES = ("pipe", "pipe2")

# Records of about 450 bytes, so that Last shows the last record and Previous the one before.
FILLER = ["Line %d of the description, long enough to fill" % number for number in range(2, 9)]
CATALOG = harness.catalog(
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"] + FILLER,
    ["IMAGE-002", "Second library", "A field of poppies", "Red and green"] + FILLER,
    ["IMAGE-003", "Third library", "Mountains in snow", "White"] + FILLER,
    ["IMAGE-004", "Fourth library", "Poppies again", "By the river"] + FILLER,
    ["IMAGE-005", "Fifth library", "An orchard in autumn", "Apples"] + FILLER,
)


# One call as strace -f writes it: "PID name(arguments) = result", or the start of a call that
# another process interrupted ("PID name(arguments <unfinished ...>").
CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*?)(?:\) += (-?\d+|\?).*| <unfinished \.\.\.>)$")


def pipe_ends(made):
    """The descriptors of the pipes the program made ("pipe([3, 4]) = 0")."""
    ends = set()
    for name, arguments, result in made:
        if name in PIPES and result == 0:
            ends.update(int(number) for number in re.findall(r"\d+", arguments.split("]")[0]))
    return ends


def calls(log):
    """(name, arguments, result) of each call in the log; result None for an unfinished one."""
    found = []
    for line in log.splitlines():
        match = CALL.match(line)
        if match:
            result = match.group(3)
            found.append((match.group(1), match.group(2),
                          int(result) if result and result != "?" else None))
    return found


class SyscallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.strace = shutil.which("strace")
        if cls.strace is None:
            raise unittest.SkipTest("strace is not installed; install it to check what a "
                                    "session does to files")
        cls.unshare = harness.namespace_command_or_skip()

    def test_a_whole_session_writes_only_to_the_terminal_and_the_printer(self):
        directory = tempfile.mkdtemp(prefix="velmar-e2e-strace-")
        self.addCleanup(shutil.rmtree, directory, True)
        paper = os.path.join(directory, "paper")
        open(paper, "wb").close()
        log = os.path.join(directory, "calls.log")
        traced = [self.strace, "-f", "-s", "16", "-o", log,
                  "-e", "trace=" + ",".join(OPENING + WRITING + CHANGING + PIPES), PROGRAM]
        launcher = harness.printer_launcher(directory, traced, self.unshare)
        session = harness.started(self, launcher, CATALOG, "IMAGE-001", timeout=10.0)

        for key, image in [("Right", "IMAGE-002"), ("Down", "IMAGE-005"), ("Left", "IMAGE-004"),
                           ("Up", "IMAGE-001")]:
            session.send(key)
            session.wait_for_text(6, 18, image)
        session.send("F")
        session.wait_for_text(25, 5, "Find ► ")
        session.send_text("poppies")
        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-002")
        session.send("N")
        session.wait_for_text(6, 18, "IMAGE-004")
        session.send("P")
        session.wait_for(lambda: os.path.getsize(paper) > 0, what="the printout")
        session.send("a")
        session.wait_for_text(25, 28, ABOUT_PROMPT)
        session.send("Escape")
        session.settled_output(quiet=0.2)
        session.send("Escape")
        session.wait_for_menu()
        session.send("Q")
        self.assertEqual(session.wait_exit(), 0)

        terminal_path = session.pane("pane_tty")["pane_tty"]
        with open(log) as trace:
            made = calls(trace.read())
        printers = set()
        terminals = {TERMINAL}
        wrote_to = set()
        pipes = pipe_ends(made)
        for name, arguments, result in made:
            if name in PIPES:
                continue
            if name in OPENING:
                path = re.search(r'"((?:[^"\\]|\\.)*)"', arguments)
                for_writing = name == "creat" or any(flag in arguments for flag in WRITE_FLAGS)
                if for_writing:
                    self.assertIn(path and path.group(1), (PRINTER, terminal_path),
                                  "opened for writing: %s(%s)" % (name, arguments))
                    if result is not None and result >= 0:
                        (printers if path.group(1) == PRINTER else terminals).add(result)
            elif name in WRITING:
                descriptor = int(arguments.split(",", 1)[0])
                if descriptor in pipes:
                    continue
                self.assertIn(descriptor, printers | terminals,
                              "wrote to descriptor %d: %s(%s)" % (descriptor, name, arguments))
                wrote_to.add("printer" if descriptor in printers else "terminal")
            else:
                self.fail("changed the file system: %s(%s)" % (name, arguments))
        self.assertEqual(len(printers), 1, "the printer is opened once and held")
        self.assertEqual(wrote_to, {"terminal", "printer"})

    def test_printing_through_the_spooler_writes_only_to_the_terminal_and_its_socket(self):
        queue = spooler.started_spooler(self)
        directory = tempfile.mkdtemp(prefix="velmar-e2e-strace-")
        self.addCleanup(shutil.rmtree, directory, True)
        log = os.path.join(directory, "calls.log")
        sending = ("sendto", "sendmsg", "sendmmsg")
        traced = [self.strace, "-f", "-s", "200", "-o", log, "-e",
                  "trace=" + ",".join(OPENING + WRITING + CHANGING + PIPES + sending +
                                      ("connect",)),
                  PROGRAM, "--printer=capture"]
        launcher = harness.write_launcher(os.path.join(directory, "velmar"), traced)
        session = harness.started(self, launcher, CATALOG, "IMAGE-001", timeout=10.0)
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-002")
        for count in (1, 2):
            session.send("P")
            session.wait_for(lambda: len(queue.jobs()) == count, timeout=15.0, what="the job")
        session.send("Q")
        self.assertEqual(session.wait_exit(), 0)

        terminal_path = session.pane("pane_tty")["pane_tty"]
        with open(log) as trace:
            made = calls(trace.read())
        to_spooler, to_name_service = set(), set()
        terminals = {TERMINAL}
        pipes = pipe_ends(made)
        for name, arguments, result in made:
            descriptor = arguments.split(",", 1)[0]
            if name in PIPES:
                continue
            if name == "connect":
                # The job's user name may be asked of the name service cache.
                if 'sun_path="/var/run/nscd/socket"' in arguments:
                    to_name_service.add(int(descriptor))
                    continue
                self.assertIn('sun_path="%s"' % queue.socket, arguments)
                to_spooler.add(int(descriptor))
            elif name in OPENING:
                if '"%s"' % terminal_path in arguments:
                    terminals.add(result)
                    continue
                self.assertFalse(name == "creat" or any(flag in arguments for flag in WRITE_FLAGS),
                                 "opened for writing: %s(%s)" % (name, arguments))
            elif name in WRITING + sending:
                self.assertIn(int(descriptor), to_spooler | to_name_service | pipes | terminals,
                              "wrote to descriptor %s: %s(%s)" % (descriptor, name, arguments))
            else:
                self.fail("changed the file system: %s(%s)" % (name, arguments))
        self.assertTrue(to_spooler, "the jobs went over a connection to the spooler")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_syscalls.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
