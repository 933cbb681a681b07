"""Reads that take long, and a catalog that shrinks, end to end: a catalog whose first record
holds a sparse run of several GiB of NUL bytes shows "Reading..." within a second at start-up,
where Q ends the program and Esc leaves the form empty with a message; a catalog cut under the
running program shows only the records it still holds, or the data file's message.

Run as: python3 test_long_reads.py /path/to/velmar
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

READING = "Reading..."
STOPPED_AT_START = "Cannot read VELMAR.DAT: reading stopped.  Press any key to continue..."
ERROR_MESSAGE = "Cannot read VELMAR.DAT"
# A sparse run of NUL bytes that takes tens of seconds to read: its one line is read to its end.
HOLE_BYTES = 5 << 30


class LongReadTest(unittest.TestCase):
    def sparse_session(self):
        """A session whose catalog's first line holds HOLE_BYTES of NULs, not yet started."""
        session = harness.Session(PROGRAM, None)
        self.addCleanup(session.close)
        path = os.path.join(session.directory, "VELMAR.DAT")
        with open(path, "wb") as data:
            data.write(b"x")
            data.seek(HOLE_BYTES, os.SEEK_CUR)
            data.write(b"y\r\n'PA\r\n" + harness.catalog(["IMAGE-002"]))
        if os.stat(path).st_blocks * 512 > 1 << 20:
            self.skipTest("the file system here makes no sparse files")
        return session

    def test_a_long_first_read_shows_reading_and_q_ends_the_program(self):
        session = self.sparse_session()
        began = time.monotonic()
        session.start()
        session.wait_for_text(25, 5, READING, timeout=1.5)
        self.assertLess(time.monotonic() - began, 1.5)
        self.assertEqual(session.text_at(3, 9, 14), "VELMAR CATALOG", "the form stands")
        typed = time.monotonic()
        session.send("q")
        self.assertEqual(session.wait_exit(timeout=3.0), 0)
        self.assertLess(time.monotonic() - typed, 1.0)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)

    def test_esc_stops_the_first_read_and_leaves_the_form_empty(self):
        session = self.sparse_session()
        session.start()
        session.wait_for_text(25, 5, READING, timeout=1.5)
        session.send("Escape")
        session.wait_for_text(25, 5, STOPPED_AT_START, timeout=1.5)
        self.assertEqual(session.text_at(6, 18, 10), " " * 10, "no image name")
        session.send("x")
        session.wait_for_menu()
        # Next reads the long line again, and Esc stops it again; the form stays empty.
        session.send("Right")
        session.wait_for_text(25, 5, READING, timeout=1.5)
        session.send("Escape")
        session.wait_for_text(25, 5, "Reading stopped.", timeout=1.5)
        self.assertEqual(session.text_at(6, 18, 10), " " * 10)
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


    def test_last_over_a_long_run_of_nuls_can_be_stopped(self):
        session = harness.Session(PROGRAM, None)
        self.addCleanup(session.close)
        path = os.path.join(session.directory, "VELMAR.DAT")
        with open(path, "wb") as data:
            data.write(harness.catalog(["IMAGE-001"]) + b"IMAGE-002\r\nx")
            data.seek(HOLE_BYTES, os.SEEK_CUR)
            data.write(b"y\r\n'PA\r\n" + harness.catalog(["IMAGE-003"]))
        if os.stat(path).st_blocks * 512 > 1 << 20:
            self.skipTest("the file system here makes no sparse files")
        session.start()
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("Down")
        session.wait_for_text(25, 5, READING, timeout=1.5)
        session.send("Escape")
        session.wait_for_text(25, 5, "Reading stopped.", timeout=1.5)
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-001")
        session.send("Right")  # the record after the one shown, as before Last
        session.wait_for_text(25, 5, READING, timeout=1.5)
        session.send("q")
        self.assertEqual(session.wait_exit(timeout=3.0), 0)


def numbered(first, count):
    return [["IMAGE-%03d" % number, "Library %d" % number] for number in range(first, first + count)]


class ShrunkCatalogTest(unittest.TestCase):
    def test_next_shows_only_records_the_catalog_still_holds(self):
        catalog = harness.catalog(*numbered(1, 300))
        five = harness.catalog(*numbered(1, 5))
        for cut, size in {"to 5 records": len(five), "to 0 bytes": 0}.items():
            with self.subTest(cut=cut):
                session = harness.started(self, PROGRAM, catalog, "IMAGE-001")
                session.send("Right")
                session.wait_for_text(6, 18, "IMAGE-002")
                os.truncate(os.path.join(session.directory, "VELMAR.DAT"), size)
                for step in range(8):
                    session.send("Right")
                    session.settled_output(quiet=0.2)
                    status = session.row(25)
                    if size == 0:
                        self.assertTrue(status.startswith("    " + ERROR_MESSAGE), status)
                        session.send("x")
                        session.wait_for_menu()
                        continue
                    shown = session.text_at(6, 18, 9)
                    self.assertIn(shown, ["IMAGE-%03d" % n for n in range(1, 6)],
                                  "step %d: %s" % (step, session.dump()))
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
