"""Printing end to end: a printout on the printer device and a printer that is not there.

Without --printer the program prints to /dev/lp0. Each run here gets a private mount namespace
with its own /dev, where /dev/lp0 is a symbolic link to a file of the test
(harness.printer_launcher), and a spooler address where none answers, so a missing /dev/lp0 is
reported as no spooler would take the job either. The tests are skipped when this machine does not
allow such a namespace. Printing through a spooler is in test_spooler.py.

Run as: python3 test_print.py /path/to/velmar
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import spooler  # noqa: E402

PROGRAM = None


TWO_RECORDS = harness.catalog(
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
    ["IMAGE-002", "Second library", "A field of poppies", "", "Red and green", "", "Summer"],
)

SECOND_PRINTOUT = (
    b"Image Name: IMAGE-002\r\n\r\n"
    b"Library Name: Second library\r\n\r\n"
    b"Title: A field of poppies\r\n\r\n"
    b"Description:\r\nRed and green\r\nSummer\r\n\r\n\r\n")


class PrintTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unshare = harness.namespace_command_or_skip()

    def setUp(self):
        # Without /dev/lp0 the program turns to the spooler; here none answers.
        spooler.use_spooler(self, "/nonexistent/velmar-e2e/cups.sock")

    def started(self):
        """The program on TWO_RECORDS with /dev/lp0 leading to self.paper (not yet there)."""
        self.directory = tempfile.mkdtemp(prefix="velmar-e2e-print-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.paper = os.path.join(self.directory, "paper")
        launcher = harness.printer_launcher(self.directory, [PROGRAM], self.unshare)
        session = harness.started(self, launcher, TWO_RECORDS, "IMAGE-001")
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
        session.wait_for_text(25, 5, spooler.printer_message("/dev/lp0",
                                                             "No printer and no spooler found"))
        self.assertEqual(session.bells(), 2)  # the two tones, each a bell here
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-002")
        self.assertIsNone(self.printed(), "the device is never created")
        session.send("x")
        session.wait_for_menu()
        self.assertEqual(session.screen(), before)

        open(self.paper, "wb").close()  # the printer is back
        session.send("p")
        session.wait_for(lambda: self.printed() == SECOND_PRINTOUT, what="the printout")
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


class NamedDeviceTest(unittest.TestCase):
    """--printer=PATH: a device or file named on the command line, no namespace needed."""

    def started(self, destination):
        directory = tempfile.mkdtemp(prefix="velmar-e2e-print-")
        self.addCleanup(shutil.rmtree, directory, True)
        launcher = harness.write_launcher(os.path.join(directory, "velmar"),
                                          [PROGRAM, "--printer=" + destination])
        session = harness.started(self, launcher, TWO_RECORDS, "IMAGE-001")
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-002")
        return session

    def test_a_named_file_gets_each_printout_after_what_it_held(self):
        session = self.started("./paper")
        paper = os.path.join(session.directory, "paper")
        with open(paper, "wb") as earlier:
            earlier.write(b"earlier\r\n")
        session.send("p")
        session.send("P")

        def printed():
            with open(paper, "rb") as data:
                return data.read()
        session.wait_for(lambda: printed() == b"earlier\r\n" + SECOND_PRINTOUT * 2,
                         what="both printouts after the earlier text")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_a_named_file_that_is_missing_is_made_and_one_that_cannot_be_is_reported(self):
        unprivileged = os.geteuid() == 0
        if unprivileged and not harness.find_tool("setpriv"):
            self.skipTest("needs setpriv to run the program as a user a read-only file stops")
        for name, make, reason in [("./new-paper", None, None),
                                   ("./missing/paper", None, "No such file or directory"),
                                   ("./read-only", 0o444, "Permission denied")]:
            with self.subTest(name=name):
                directory = tempfile.mkdtemp(prefix="velmar-e2e-print-")
                self.addCleanup(shutil.rmtree, directory, True)
                command = [PROGRAM, "--printer=" + name]
                if unprivileged:  # root may write any file: run as the user nobody
                    command = spooler.as_nobody(directory, command)
                launcher = harness.write_launcher(os.path.join(directory, "velmar"), command)
                session = harness.Session(launcher, TWO_RECORDS)
                self.addCleanup(session.close)
                spooler.open_to_nobody(session.directory)
                if reason is None:  # the user may make files there
                    os.chmod(session.directory, 0o777)
                path = os.path.join(session.directory, name)
                if make is not None:
                    with open(path, "wb"):
                        pass
                    os.chmod(path, make)
                session.start()
                session.wait_for_text(6, 18, "IMAGE-001")
                session.send("P")
                if reason is None:
                    session.wait_for(lambda: os.path.exists(path) and
                                     b"Boats and gulls" in open(path, "rb").read(),
                                     what="the printout in the file made for it")
                else:
                    session.wait_for_text(25, 5, spooler.printer_message(name, reason))
                    self.assertEqual(os.path.exists(path), make is not None, "never made")
                    if make is not None:
                        self.assertEqual(os.path.getsize(path), 0)
                    session.send("x")
                session.wait_for_menu()
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)

    def test_a_file_on_a_full_disk_says_so_and_keeps_no_half_printout(self):
        # A small file system of its own, full but for the last block of the file, in a private
        # mount namespace: the printout of a long record fails part way through.
        unshare = harness.namespace_command_or_skip()
        directory = tempfile.mkdtemp(prefix="velmar-e2e-full-")
        self.addCleanup(shutil.rmtree, directory, True)
        disk = os.path.join(directory, "disk")
        os.mkdir(disk)
        earlier = b"earlier\r\n"
        setup = os.path.join(directory, "full-disk.sh")
        with open(setup, "w") as script:
            script.write('set -e\nmount -t tmpfs -o size=64k tmpfs "$1"\n'
                         'printf "earlier\\r\\n" > "$1/paper"\n'
                         'cat /dev/zero > "$1/filler" 2>/dev/null || true\n'
                         'cd "$1"\nshift\nexec "$@"\n')
        long_record = ["IMAGE-LONG", "Library", "Title"] + ["".join(
            str(i % 10) for i in range(2000))] * 8
        launcher = harness.write_launcher(
            os.path.join(directory, "velmar"),
            list(unshare) + ["sh", setup, disk, PROGRAM, "--printer=./paper",
                             os.path.join(directory, "VELMAR.DAT")])
        with open(os.path.join(directory, "VELMAR.DAT"), "wb") as catalog:
            catalog.write(harness.catalog(long_record))
        session = harness.started(self, launcher, None, None)
        session.wait_for_text(6, 18, "IMAGE-LONG")
        session.send("P")
        session.wait_for_text(25, 5, spooler.printer_message("./paper",
                                                             "No space left on device"))
        # The file is in the namespace's own mount: read back through the program's view of it.
        with open("/proc/%d/root%s/paper" % (session.program_pid(), disk), "rb") as paper:
            self.assertEqual(paper.read(), earlier, "cut back to its length before the printout")
        session.send("x")
        session.wait_for_menu()
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_a_device_that_takes_nothing_shows_printing_then_says_it_gave_no_answer(self):
        session = self.started("./fifo")
        fifo = os.path.join(session.directory, "fifo")
        os.mkfifo(fifo)  # opened at the first printout
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        try:  # filled to the brim, and nobody reads
            while True:
                os.write(writer, b"f" * 4096)
        except BlockingIOError:
            pass
        try:
            while True:
                os.write(writer, b"f")
        except BlockingIOError:
            pass
        self.addCleanup(os.close, writer)
        before = session.screen()
        session.send("P")
        session.wait_for_text(25, 5, "Printing...")
        self.assertEqual(session.screen()[:24], before[:24])
        session.wait_for_text(25, 5, spooler.printer_message("./fifo", "No answer within 5 seconds"),
                              timeout=10.0)
        session.send("x")
        session.wait_for_menu()
        self.assertEqual(session.screen(), before)
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_a_named_file_gets_utf8_and_a_named_fifo_code_page_437(self):
        record = ["Caf\u00e9 \u2554\u2550\u2557", "Lib", "\u2500" * 80]
        printout = ("Image Name: Caf\u00e9 \u2554\u2550\u2557\r\n\r\nLibrary Name: Lib\r\n\r\n"
                    "Title: \r\n" + "\u2500" * 80 + "\r\n\r\n\r\nDescription:\r\n\r\n\r\n")
        directory = tempfile.mkdtemp(prefix="velmar-e2e-print-")
        self.addCleanup(shutil.rmtree, directory, True)
        fifo = os.path.join(directory, "fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        for destination, wanted in [("./paper", printout.encode("utf-8")),
                                    (fifo, printout.encode("cp437"))]:
            with self.subTest(destination=destination):
                launcher = harness.write_launcher(os.path.join(directory, "velmar"),
                                                  [PROGRAM, "--printer=" + destination])
                session = harness.started(self, launcher, harness.catalog(record))
                session.wait_for_text(6, 18, "Caf\u00e9")
                paper = os.path.join(session.directory, "paper")
                open(paper, "wb").close()
                session.send("P")
                got = bytearray()

                def printed():
                    if destination == fifo:
                        try:
                            got.extend(os.read(reader, 4096))
                        except BlockingIOError:
                            pass
                        return bytes(got) == wanted
                    with open(paper, "rb") as data:
                        return data.read() == wanted
                session.wait_for(printed, what="the printout")
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                session.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_print.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
