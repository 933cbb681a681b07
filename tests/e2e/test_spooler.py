"""Printing through the system's spooler end to end, against a private cupsd of the test's own
(spooler.PrivateSpooler): the exact bytes and title of a job, a PDF through CUPS-PDF, the default
destination when there is no /dev/lp0, names that are no queue, and a spooler that is stopped,
frozen or killed mid-job. Skipped with one line when cupsd is not installed.

Run as: python3 test_spooler.py /path/to/velmar
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import spooler  # noqa: E402

PROGRAM = None

PRINTING = "Printing..."
# The printer message comes within the job's deadline of 5 s; this bound only keeps a broken
# program from hanging the test.
MESSAGE_TIMEOUT = 10.0

# Code page 437's glyphs for the control codes, as the screen shows them.
CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

ODD_NAME = "IMG\x01\x1b[2J\té"  # controls, an escape sequence, a tab and a code page 437 letter
RECORDS = [
    ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
    ["IMAGE-002", "Second library", "Café ╔═╗ ½", "", "Red and green", "", "Summer"],
    [ODD_NAME, "Odd library", "Odd title"],
    ["L" * 10000, "Long library", "Long title"],
]

# Eight description lines of 2,000 characters: 200 printed lines, pages of them.
PAGES = ["IMAGE-PAGES", "Pages", "Many pages"] + ["".join(str(i % 10) for i in range(2000))] * 8

# The least margin the text keeps from every edge of the page, in centimetres.
LEAST_MARGIN_CM = 1.0


def device_bytes(record):
    """What the printer device gets for `record` (its fields as text), in code page 437."""
    image, library, title, *description = record + [""] * (11 - len(record))
    lines = []

    def labelled(label, value):
        if len(value) > 80 - len(label):
            lines.append(label)
        else:
            value = label + value
        while len(value) >= 80:
            lines.append(value[:80])
            value = value[80:]
            if not value:
                break
        lines.append(value)

    labelled("Image Name: ", image)
    lines.append("")
    labelled("Library Name: ", library)
    lines.append("")
    labelled("Title: ", title)
    lines += ["", "Description:"]
    for line in description:
        if line:
            labelled("", line)
    lines += ["", ""]
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def as_spooler_text(data, kept=(9, 10, 12, 13)):
    """Code page 437 bytes as the spooler gets them: UTF-8, the controls `kept` kept, other
    controls as their glyphs."""
    text = []
    for byte in data:
        if byte in kept:
            text.append(chr(byte))
        elif byte < 32:
            text.append(CONTROL_GLYPHS[byte])
        elif byte == 0x7F:
            text.append("⌂")
        else:
            text.append(bytes([byte]).decode("cp437"))
    return "".join(text).encode("utf-8")


def loaded_library(name):
    """The path of the shared library `name` that this process has loaded."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if os.path.basename(path) == name:
                return path
    raise RuntimeError("%s is not loaded here" % name)


def title_of(image_name):
    title = "velmar: "
    for character in as_spooler_text(image_name.encode("cp437"), kept=()).decode("utf-8"):
        if len((title + character).encode("utf-8")) > 255:
            break
        title += character
    return title


def page_margins(pdf, dpi=72):
    """(top, bottom, left, right) of the inked part of each page of `pdf`, in centimetres from
    the page's edges, as pdftoppm renders it in grey."""
    directory = tempfile.mkdtemp(prefix="velmar-e2e-pages-")
    try:
        subprocess.run(["pdftoppm", "-q", "-r", str(dpi), "-gray", pdf,
                        os.path.join(directory, "page")], check=True)
        margins = []
        for path in sorted(os.listdir(directory)):
            with open(os.path.join(directory, path), "rb") as image:
                magic, size, _, pixels = image.read().split(b"\n", 3)  # P5, W H, 255, data
            width, height = map(int, size.split())
            inked_rows = [y for y in range(height) if min(pixels[y * width:(y + 1) * width]) < 128]
            inked_columns = [x for x in range(width) if min(pixels[x::width]) < 128]
            centimetres = 2.54 / dpi
            margins.append((inked_rows[0] * centimetres,
                            (height - 1 - inked_rows[-1]) * centimetres,
                            inked_columns[0] * centimetres,
                            (width - 1 - inked_columns[-1]) * centimetres))
        return margins
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def under_one_substitution(shown, expected):
    """True when the lines `shown` are the lines `expected` with each character swapped for one
    of its own, the same everywhere, and no two for the same one (blanks kept). That is how
    pdftotext reads CUPS-PDF's output here: Ghostscript numbers each font's glyphs in the order
    it meets them and names no Unicode character for them; and as pdftotext leaves out the glyph
    numbered 0, the first character met may be missing everywhere."""
    first = expected[0][0]
    if sum(map(len, shown)) < sum(map(len, expected)):
        expected = [line.replace(first, "") for line in expected]
    forward, backward = {}, {}
    if len(shown) != len(expected):
        return False
    for shown_line, expected_line in zip(shown, expected):
        if len(shown_line) != len(expected_line):
            return False
        for got, want in zip(shown_line, expected_line):
            if (want == " ") != (got == " ") or forward.setdefault(want, got) != got \
                    or backward.setdefault(got, want) != want:
                return False
    return True


class SpoolerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        spooler.cupsd_or_skip()
        cls.unshare = harness.namespace_command()

    def setUp(self):
        self.spooler = spooler.started_spooler(self, self.unshare)
        self.directory = tempfile.mkdtemp(prefix="velmar-e2e-spool-")
        self.addCleanup(shutil.rmtree, self.directory, True)

    def started(self, *arguments, command=None, record=1):
        """The program on RECORDS with `arguments`, showing RECORDS[record]."""
        launcher = harness.write_launcher(os.path.join(self.directory, "velmar"),
                                          command or [PROGRAM, *arguments])
        session = harness.started(self, launcher, harness.catalog(*RECORDS), "IMAGE-001")
        for _ in range(record):
            session.send("Right")
        shown = as_spooler_text(RECORDS[record][0][:8].encode("cp437"), kept=()).decode("utf-8")
        session.wait_for_text(6, 18, shown)
        return session

    def wait_for_jobs(self, session, count):
        session.wait_for(lambda: len(self.spooler.jobs()) >= count, timeout=15.0,
                         what="%d job(s) at the capture queue" % count)
        return self.spooler.jobs()

    def print_and_expect(self, session, jobs_before, record):
        session.send("p")
        jobs = self.wait_for_jobs(session, jobs_before + 1)
        self.assertEqual(jobs[-1], (title_of(record[0]), as_spooler_text(device_bytes(record))))

    def expect_printer_message(self, session, destination, reason):
        session.wait_for_text(25, 5, spooler.printer_message(destination, reason),
                              timeout=MESSAGE_TIMEOUT)
        session.send("x")
        session.wait_for_menu()

    def expect_refused_and_quit(self, session, destination, reason):
        """P gets the printer message naming `destination` and `reason`, the screen is back as it
        was after a key, and Q ends the program as usual."""
        before = session.screen()
        session.send("P")
        self.expect_printer_message(session, destination, reason)
        self.assertEqual(session.screen(), before)
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    # --- what a job holds --------------------------------------------------------------------

    def test_each_printout_is_one_job_with_the_record_in_utf8_under_its_title(self):
        for index in (1, 2, 3):
            with self.subTest(image=RECORDS[index][0][:20]):
                session = self.started("--printer=capture", record=index)
                before = session.screen()
                count = len(self.spooler.jobs())
                self.print_and_expect(session, count, RECORDS[index])
                self.print_and_expect(session, count + 1, RECORDS[index])
                self.assertEqual(session.screen(), before)
                self.assertEqual(session.bells(), 0)
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                session.close()

    def test_a_pdf_of_the_record_comes_out_of_a_cups_pdf_queue(self):
        if not self.spooler.has_pdf:
            self.skipTest("CUPS-PDF is not installed, or no private mount namespace is allowed "
                          "for its settings")
        if not shutil.which("pdftotext"):
            self.skipTest("pdftotext is not installed (poppler-utils)")
        session = self.started("--printer=pdf")
        session.send("P")

        def made():
            return [path for path in self.spooler.pdf_files() if "IMAGE-002" in path]
        session.wait_for(made, timeout=30.0, what="the PDF")
        pdf = made()[0]
        self.assertIn("velmar", os.path.basename(pdf))
        session.wait_for(lambda: subprocess.run(["pdftotext", pdf, "-"], capture_output=True)
                         .returncode == 0, what="a whole PDF")
        # In its layout: pdftotext would take a value for a column of its own.
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              text=True).stdout
        os.unlink(pdf)
        shown = [" ".join(line.split()) for line in text.split("\n") if line.strip("\f ")]
        expected = ["Image Name: IMAGE-002", "Library Name: Second library", "Title: Café ╔═╗ ½",
                    "Description:", "Red and green", "Summer"]
        self.assertTrue(shown == expected or under_one_substitution(shown, expected),
                        "pdftotext shows %r" % shown)

    def test_through_cups_pdf_the_text_keeps_a_margin_from_every_edge_of_every_page(self):
        if not self.spooler.has_pdf:
            self.skipTest("CUPS-PDF is not installed, or no private mount namespace is allowed "
                          "for its settings")
        harness.require_tools("pdftoppm", "pdftotext")
        launcher = harness.write_launcher(os.path.join(self.directory, "velmar"),
                                          [PROGRAM, "--printer=pdf"])
        session = harness.started(self, launcher, harness.catalog(PAGES))
        session.wait_for(lambda: "0123456789" in "".join(session.screen()), what="the record")
        session.send("P")

        def made():
            return [path for path in self.spooler.pdf_files() if "IMAGE-PAGES" in path]
        session.wait_for(made, timeout=30.0, what="the PDF")
        pdf = made()[0]
        session.wait_for(lambda: subprocess.run(["pdftotext", pdf, "-"], capture_output=True)
                         .returncode == 0, what="a whole PDF")
        margins = page_margins(pdf)
        self.assertGreater(len(margins), 1, "the printout fills pages")
        for page, edges in enumerate(margins, 1):
            with self.subTest(page=page):
                self.assertGreaterEqual(min(edges), LEAST_MARGIN_CM,
                                        "top, bottom, left, right: %r cm" % (edges,))
        self.assertLess(min(margins[0]), 2.0, "the page is used, not shrunk")

    # --- where printouts go ------------------------------------------------------------------

    def test_without_dev_lp0_printouts_go_to_the_default_destination(self):
        if self.unshare is None:
            self.skipTest("a private mount namespace is not permitted here, so /dev/lp0 cannot "
                          "be taken away")
        # /dev/lp0 leads to a file that is not there: the spooler's default takes the job. The
        # library passes PRINTER=lp over for its default destination, and so does the program.
        for environment in ([], ["PRINTER=lp"]):
            with self.subTest(environment=environment):
                place = tempfile.mkdtemp(dir=self.directory)
                launcher = harness.printer_launcher(place, ["env", *environment, PROGRAM],
                                                    self.unshare)
                session = self.started(command=[launcher])
                self.print_and_expect(session, len(self.spooler.jobs()), RECORDS[1])
                self.assertFalse(os.path.exists(os.path.join(place, "paper")))
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                session.close()

    def test_a_dev_lp0_the_user_may_not_write_is_passed_over_for_the_default_destination(self):
        if self.unshare is None or os.geteuid() != 0:
            self.skipTest("needs root and a private mount namespace, to run the program as "
                          "another user with a /dev/lp0 of the test's own")
        harness.require_tools("setpriv")
        # /dev/lp0 leads to a file only root may write.
        paper = os.path.join(self.directory, "paper")
        with open(paper, "wb"):
            pass
        os.chmod(paper, 0o644)
        launcher = harness.printer_launcher(
            self.directory, spooler.as_nobody(self.directory, [PROGRAM]), self.unshare)
        session = harness.Session(launcher, harness.catalog(*RECORDS))
        self.addCleanup(session.close)
        spooler.open_to_nobody(session.directory)
        session.start()
        session.wait_for_text(6, 18, "IMAGE-001")
        self.print_and_expect(session, 0, RECORDS[0])
        with open(paper, "rb") as device:
            self.assertEqual(device.read(), b"", "the device was not written")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_queue_names_that_name_no_queue_get_the_printer_message_and_nothing_else(self):
        for name in ("no-such-queue", "Q" * 10000, "$(touch pwned);`touch pwned`", "a b",
                     "capture/../x", "-rf"):
            with self.subTest(name=name[:30]):
                session = self.started("--printer=" + name)
                self.expect_refused_and_quit(session, name, "No such print queue")
                session.close()
        self.assertEqual(self.spooler.jobs(), [])
        self.assertFalse(any(os.path.exists(os.path.join(place, "pwned"))
                             for place in (self.directory, os.getcwd(), self.spooler.directory)))

    def test_a_queue_that_wants_a_password_refuses_without_asking_on_the_terminal(self):
        session = self.started("--printer=locked")
        self.expect_refused_and_quit(session, "locked", "The queue wants a password")
        self.assertEqual(self.spooler.jobs(), [])

    def test_without_the_spooler_library_a_printout_to_a_queue_gets_the_printer_message(self):
        # A library of another kind stands first on the loader's path under the spooler
        # library's name, as where that library is missing: the program starts and browses, and
        # a printout to a queue that would take it fails.
        stand_in = os.path.join(self.directory, "lib")
        os.mkdir(stand_in)
        os.symlink(loaded_library("libm.so.6"), os.path.join(stand_in, "libcups.so.2"))
        session = self.started(command=["env", "LD_LIBRARY_PATH=" + stand_in, PROGRAM,
                                        "--printer=capture"])
        self.expect_refused_and_quit(session, "capture", "Cannot load libcups.so.2")
        self.assertEqual(self.spooler.jobs(), [])

    # --- a spooler that fails ----------------------------------------------------------------

    def test_a_stopped_frozen_or_killed_spooler_gets_the_message_and_printing_comes_back(self):
        session = self.started("--printer=capture")
        record = RECORDS[1]
        self.print_and_expect(session, 0, record)
        before = session.screen()

        self.spooler.stop()
        session.send("P")
        self.expect_printer_message(session, "capture", "No print spooler found")
        self.spooler.start()
        self.print_and_expect(session, 1, record)

        self.spooler.freeze()
        session.send("P")
        session.wait_for_text(25, 5, PRINTING)
        self.assertEqual(session.cell(25, 5).blink, True)
        self.assertEqual(session.screen()[:24], before[:24], "only the status line says so")
        self.expect_printer_message(session, "capture", "No answer in 5 s; job cancelled")
        self.spooler.thaw()
        time.sleep(1.0)
        self.assertEqual(len(self.spooler.jobs()), 2, "the job given up on never prints")
        self.print_and_expect(session, 2, record)

        self.spooler.freeze()  # the job's request is sent and waits for its answer
        session.send("P")
        session.wait_for_text(25, 5, PRINTING)
        time.sleep(1.0)
        self.spooler.kill()
        self.expect_printer_message(session, "capture", "The spooler broke off the job")
        self.spooler.start()
        self.print_and_expect(session, 3, record)

        self.assertEqual(session.screen(), before)
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_spooler.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
