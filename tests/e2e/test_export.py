"""The export end to end: `velmar --export=csv|jsonl CATALOG` read back with Python's csv and
json modules and compared, field by field, with the records a small model of the catalog
reader gives, over random catalogs; then the outcomes: an empty catalog, a reading failure,
a catalog that cannot be opened, a full disk and a reader that goes away.

Run as: python3 test_export.py /path/to/velmar
"""

import csv
import io
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None

TEXT_LIMIT = 32767
LINE_END_SAMPLE = 4096
END_OF_DATA = 0x1A

FIELDS = ["number", "position", "imageName", "libraryName", "title", "description",
          "moreLines", "closed"]
CSV_HEADER = (["number", "position", "imageName", "libraryName", "title"]
              + ["description%d" % i for i in range(1, 9)] + ["moreLines", "closed"])


def model_records(data):
    """The records as the browser reads them from byte 1 to the end of the data, lines over the
    limit cut: a list of (position, lines, closed), and the (record, line) numbers of the lines
    cut but for marker lines."""
    sample = data[:LINE_END_SAMPLE]
    line_feed_ends = b"\n" in sample and b"\r" not in sample
    index = 0

    def at_end():
        return index >= len(data) or data[index] == END_OF_DATA

    def read_line():
        nonlocal index
        text = bytearray()
        held = after_feed = False
        while index < len(data) and data[index] != END_OF_DATA:
            byte = data[index]
            index += 1
            if line_feed_ends:
                if byte == 0x0A:
                    held = False
                    break
                if byte == 0:
                    continue
                if held:
                    text.append(0x0D)
                held = byte == 0x0D
                if not held:
                    text.append(byte)
            else:
                if byte == 0x0D and not after_feed:
                    if index < len(data) and data[index] == 0x0A:
                        index += 1
                    break
                if byte == 0:
                    continue
                after_feed = byte == 0x0A
                text.append(byte)
        if held:
            text.append(0x0D)
        return bytes(text)

    records, cut = [], []
    while not at_end():
        position, lines, closed = index + 1, [], False
        while True:
            line = read_line()
            if line[:3].upper() == b"'PA":
                closed = True
                break
            if len(line) > TEXT_LIMIT:
                cut.append((len(records) + 1, len(lines) + 1))
            lines.append(line[:TEXT_LIMIT])
            if at_end():
                break
        records.append((position, lines, closed))
    return records, cut


# The glyphs the screen shows for the control bytes 1 to 31.
CONTROL_GLYPHS = ("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642"
                  "\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac"
                  "\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def as_text(line):
    """A line's bytes as JSON gives them: code page 437, 0x7F its house sign."""
    return line.decode("cp437").replace("\x7f", "\u2302")


def as_shown(line):
    """A line's bytes as a CSV value gives them: as JSON does, but the control bytes other than
    Tab, LF and CR are their glyphs."""
    return "".join(CONTROL_GLYPHS[ord(c) - 1] if ord(c) < 0x20 and c not in "\t\n\r" else c
                   for c in as_text(line))


def expected_fields(number, position, lines, closed, text=as_text):
    texts = [text(line) for line in lines] + [""] * max(0, 11 - len(lines))
    return {"number": number, "position": position, "imageName": texts[0],
            "libraryName": texts[1], "title": texts[2], "description": texts[3:11],
            "moreLines": [as_text(line) for line in lines[11:]], "closed": closed}


def random_catalog(rng):
    """Records of 0 to 20 lines of random bytes: text, quotes, commas, backslashes, control
    bytes, NUL, lone CR and LF, code page 437 letters and boxes; marker lines and near misses;
    now and then LF line ends, no final marker, a 0x1A or over-long lines, a marker line among
    them."""
    line_feed_ends = rng.random() < 0.25
    end = b"\n" if line_feed_ends else b"\r\n"
    alphabet = (b"abcXYZ 019" * 6 + b'"",,\\;\t' + bytes(range(1, 32)) + b"\x00\x7f"
                + bytes(range(0x80, 0x100, 7)))
    alphabet = alphabet.replace(b"\x1a", b"")
    data = bytearray(b"IMG0" + end)
    if line_feed_ends:
        # LF line ends hold where the first bytes have LFs and no CR.
        data += b"filler line\n" * (LINE_END_SAMPLE // 12 + 1)
    for _ in range(rng.randint(0, 40)):
        for _ in range(rng.choice([0, 1, 3, 5, 11, 12, 20])):
            data += bytes(rng.choice(alphabet) for _ in range(rng.randint(0, 30))) + end
        data += rng.choice([b"'PA", b"'pa rest", b"'Pa", b" 'PA", b"'P", b"'PA"]) + end
    if rng.random() < 0.3:
        data += b"last record without marker"
    for _ in range(2):
        if rng.random() < 0.1:
            data[rng.randrange(len(data)):0] = rng.choice(
                [b"x" * (TEXT_LIMIT + rng.randint(1, 40)), b"'PA" * (TEXT_LIMIT // 3 + 1)]) + end
    if rng.random() < 0.15:
        data += b"\x1a"
    elif rng.random() < 0.1:
        data[rng.randrange(len(data))] = END_OF_DATA
    return bytes(data)


def csv_read_back(text, separator):
    """The records of a CSV export's `text`, read by Python's csv module with `separator`; its
    header checked first."""
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=separator))
    assert rows[0] == CSV_HEADER, rows[0]
    return [{"number": int(row[0]), "position": int(row[1]), "imageName": row[2],
             "libraryName": row[3], "title": row[4], "description": row[5:13],
             "moreLines": json.loads(row[13]), "closed": {"true": True, "false": False}[row[14]]}
            for row in rows[1:]]


class ExportTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory(prefix="velmar-export-")
        self.addCleanup(self.directory.cleanup)

    def catalog(self, data, name="VELMAR.DAT"):
        path = os.path.join(self.directory.name, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    @staticmethod
    def append(path, data):
        with open(path, "ab") as out:
            out.write(data)

    def export(self, fmt, path, **options):
        return subprocess.run([PROGRAM, "--export=" + fmt, "--", path], capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=60, **options)

    def test_every_value_reads_back_as_the_reader_gives_it(self):
        rng = random.Random(14)
        for round_number in range(60):
            data = random_catalog(rng)
            path = self.catalog(data)
            records, cut = model_records(data)
            expected = [expected_fields(n, *record) for n, record in enumerate(records, 1)]
            expected_csv = [expected_fields(n, *record, text=as_shown)
                            for n, record in enumerate(records, 1)]
            with self.subTest(round=round_number):
                as_csv = self.export("csv", path)
                as_json = self.export("jsonl", path)
                as_excel = self.export("csv-excel", path)
                for run in (as_csv, as_json, as_excel):
                    self.assertEqual(run.stderr.decode(), "".join(
                        "velmar: %s: record %d: line %d: longer than 32767 bytes, cut\n"
                        % (path, record, line) for record, line in cut))
                    self.assertEqual(run.returncode, 1 if cut else 0)

                self.assertEqual(csv_read_back(as_csv.stdout.decode("utf-8"), ","), expected_csv)
                # For Excel: UTF-16 after its byte order mark, a tab between fields.
                self.assertEqual(as_excel.stdout[:2], b"\xff\xfe")
                self.assertEqual(csv_read_back(as_excel.stdout.decode("utf-16"), "\t"),
                                 expected_csv)

                lines = as_json.stdout.decode("utf-8").split("\n")
                self.assertEqual(lines[-1], "")
                objects = [json.loads(line) for line in lines[:-1]]
                self.assertEqual([list(o) for o in objects], [FIELDS] * len(objects))
                self.assertEqual(objects, expected)

    def test_no_byte_of_a_csv_export_can_act_on_a_terminal(self):
        # Every byte from 1 to 255: CR as the line end and as text after an LF, 0x1A last, where
        # it ends the data; the control bytes in the middle of values and at their edges.
        every = bytes(b for b in range(1, 256) if b not in (0x0D, 0x1A))
        lines = [every, b"\n\r" + every[::-1], b"\x1b]0;title\x07", b"\x1b"]
        path = self.catalog(b"".join(line + b"\r\n" for line in lines) + b"'PA\r\n\x1a")
        run = self.export("csv", path)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertEqual({b for b in run.stdout if b < 0x20}, {0x09, 0x0A, 0x0D})
        text = run.stdout.decode("utf-8")
        self.assertFalse([c for c in text if 0x7F <= ord(c) < 0xA0])
        rows = list(csv.reader(io.StringIO(text, newline="")))
        self.assertEqual(len(rows), 2)
        self.assertEqual(rows[1][2:6], [as_shown(line) for line in lines])
        self.assertEqual(rows[1][3][:2], "\n\r")

    def test_a_catalog_cut_short_while_exported_fails_and_one_that_grows_is_exported_as_it_was(self):
        small = b"".join(b"IMG%d\r\nLibrary %d\r\nA title\r\n'PA\r\n" % (n, n)
                         for n in range(150000))
        # Records larger than the export's buffer of 256 KiB: the cut lands inside one.
        line = b"x" * 30000 + b"\r\n"
        large = b"".join(b"IMG%d\r\n" % n + line * 20 + b"'PA\r\n" for n in range(12))
        for catalog, data in {"small records": small, "records larger than the buffer": large}.items():
            self.assertGreater(len(data), 4 << 20)
            path = self.catalog(data)
            whole = self.export("jsonl", path).stdout
            changes = {
                "cut to nothing": lambda: os.truncate(path, 0),
                "cut to half": lambda: os.truncate(path, len(data) // 2),
                "grown": lambda: self.append(path, data[:1 << 20]),
            }
            for name, change in changes.items():
                with self.subTest(catalog=catalog, change=name):
                    self.catalog(data)
                    # The pipe is read slowly: the export waits on it, the file read in part.
                    process = subprocess.Popen([PROGRAM, "--export=jsonl", path],
                                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    received = process.stdout.read(256 << 10)
                    change()
                    received += process.stdout.read()
                    status, err = process.wait(timeout=60), process.stderr.read().decode()
                    process.stdout.close()
                    process.stderr.close()
                    if name == "grown":
                        self.assertEqual((status, err), (0, ""))
                        self.assertTrue(received == whole)
                        continue
                    self.assertEqual(status, 1)
                    written = received.count(b"\n")
                    self.assertEqual(err, "velmar: %s: record %d: the file became shorter while"
                                     " it was read\n" % (path, written + 1))
                    self.assertTrue(whole.startswith(received) and received.endswith(b"}\n"))
                    self.assertLess(len(received), len(whole))

    def test_names_on_standard_error_cannot_reorder_or_drive_the_terminal(self):
        # U+202E reverses what follows it, U+009F is a control; U+00A0 is a character.
        name = "A\u202eTAD.\u009fB\u00a0C".encode()
        run = self.export("csv", os.path.join(os.fsencode(self.directory.name), name))
        self.assertEqual(run.stderr.decode(), "velmar: %s/A\\xE2\\x80\\xAETAD.\\xC2\\x9FB\u00a0C:"
                         " No such file or directory\n" % self.directory.name)
        self.assertEqual(run.returncode, 1)

    def test_an_empty_catalog_gives_the_header_alone_or_nothing(self):
        path = self.catalog(b"")
        as_csv = self.export("csv", path)
        self.assertEqual((as_csv.returncode, as_csv.stderr), (0, b""))
        self.assertEqual(as_csv.stdout, (",".join(CSV_HEADER) + "\r\n").encode())
        self.assertEqual(self.export("jsonl", path).stdout, b"")

    def test_a_catalog_that_cannot_be_opened_gives_one_line(self):
        # A directory is looked in for VELMAR.DAT; here that is a directory too.
        os.makedirs(os.path.join(self.directory.name, "PICTURES", "VELMAR.DAT"))
        os.mkfifo(os.path.join(self.directory.name, "PIPE.DAT"))
        for name, tried, reason in (
                ("MISSING.DAT", "MISSING.DAT", "No such file or directory"),
                ("PICTURES", "PICTURES/VELMAR.DAT", "Is a directory"),
                ("PIPE.DAT", "PIPE.DAT", "not a regular file")):
            with self.subTest(name=name):
                run = self.export("csv", os.path.join(self.directory.name, name))
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.stderr.decode(), "velmar: %s: %s\n"
                                 % (os.path.join(self.directory.name, tried), reason))
                self.assertEqual(run.returncode, 1)

    def test_a_full_disk_gives_one_line(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        path = self.catalog(b"IMG1\r\n'PA\r\n" * 1000)
        for fmt in ("csv", "jsonl"):
            with self.subTest(fmt=fmt), open("/dev/full", "wb") as full:
                run = subprocess.run([PROGRAM, "--export=" + fmt, path], stdout=full,
                                     stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(run.stderr, b"velmar: write error: No space left on device\n")
                self.assertEqual(run.returncode, 1)

    def test_a_reader_that_goes_away_ends_it_by_sigpipe_without_a_word(self):
        path = self.catalog(b"IMG1\r\nLibrary\r\nTitle\r\n'PA\r\n" * 100000)
        # Even when started with SIGPIPE ignored, as some shells and services start programs.
        process = subprocess.Popen(
            [PROGRAM, "--export=jsonl", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
        self.assertTrue(process.stdout.readline().startswith(b'{"number":1,'))
        process.stdout.close()
        self.assertEqual(process.wait(timeout=60), -signal.SIGPIPE)
        self.assertEqual(process.stderr.read(), b"")
        process.stderr.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_export.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
