"""Storms end to end: thousands of random keys and raw byte sequences, a window resized over
and over, and floods of megabytes typed at once. Afterwards the program is back at its form and
quits as usual; a flood leaves its memory small and a Q typed after it acts at once.

Each storm is seeded; the seed is in every failure message, and VELMAR_STORM_SEED=<seed> runs
that storm again.

Run as: python3 test_storms.py /path/to/velmar
"""

import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

ABOUT_PROMPT = "Press any key to continue..."

KEYS_IN_STORM = 10000
KEYS_PER_CHUNK = 50

# Bytes the storm never sends: they quit (q, Q), break out of the Find prompt (Ctrl+C) or print
# (p, P). Every random piece of the storm is cleared of them; the named sequences hold none.
FORBIDDEN = frozenset(b"qQpP\x03\x1a")

# Words of the catalog's records, searched for at the Find prompt. Typed elsewhere they lose the
# command letters (and, like everything random here, the forbidden bytes).
WORDS = ["harbour", "dawn", "snow", "gull", "meadow", "tower", "bridge", "river",
         "autumn", "lantern", "orchard", "granite", "willow", "comet"]


def seed_for_this_run():
    chosen = os.environ.get("VELMAR_STORM_SEED")
    return int(chosen) if chosen else random.SystemRandom().randrange(1 << 32)


def random_line(rng, longest=60):
    """One line of a record: words, now and then bytes of the upper half, a NUL or a long run."""
    kind = rng.random()
    if kind < 0.05:
        return b""
    if kind < 0.10:
        return bytes(rng.choice(range(0x80, 0x100)) for _ in range(rng.randint(1, longest)))
    if kind < 0.13:
        return b"x" * rng.randint(200, 3000)  # wider than any field
    text = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 8)))
    if rng.random() < 0.05:
        text = text[:3] + "\0" + text[3:]  # NULs are dropped when read
    return text[:longest].encode("ascii")


def random_catalog(rng):
    """A catalog of 20 to 120 records: a plain first record, then records of every shape the
    reader knows (short and long, more than eleven lines, repeated image names, empty records,
    markers in small letters or with text after them), closed by a marker line, sometimes with
    a 0x1A after it."""
    records = [[b"IMAGE-001", b"First library", b"A harbour at dawn", b"Boats and gulls"]]
    for number in range(2, rng.randint(20, 120)):
        if rng.random() < 0.05:
            records.append([])  # two marker lines in a row
            continue
        name = records[-1][0] if records[-1] and rng.random() < 0.1 else b"IMG%05d" % number
        lines = [name] + [random_line(rng) for _ in range(rng.randint(0, 14))]
        records.append(lines)
    data = bytearray()
    for lines in records:
        for line in lines:
            data += line + b"\r\n"
        data += rng.choice([b"'PA", b"'pa", b"'Pa", b"'PA end of record"]) + b"\r\n"
    if rng.random() < 0.3:
        data += b"\x1a"
    return bytes(data)


# Named keys as terminals send them: xterm and tmux (normal and application cursor keys), rxvt,
# the Linux console. None holds a forbidden byte (so F1 and F2 come as CSI 11~ and 12~ here).
ARROWS = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1bOA", b"\x1bOB", b"\x1bOC", b"\x1bOD"]
EDITING = [b"\x1b[H", b"\x1b[F", b"\x1bOH", b"\x1bOF", b"\x1b[1~", b"\x1b[4~", b"\x1b[7~",
           b"\x1b[8~", b"\x1b[2~", b"\x1b[3~", b"\x1b[5~", b"\x1b[6~", b"\x1b[E", b"\x1bOE",
           b"\x1b[Z", b"\x1bOM"]
FUNCTION_NUMBERS = [11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34]


def named_key(rng):
    kind = rng.randrange(9)
    if kind == 0:
        return rng.choice(ARROWS)
    if kind == 1:
        return rng.choice(EDITING)
    if kind == 2:  # xterm modifiers on arrows, Home, End, F3, F4
        return b"\x1b[1;%d%c" % (rng.randint(2, 16), rng.choice(b"ABCDHFRS"))
    if kind == 3:  # xterm modifiers on the tilde keys
        return b"\x1b[%d;%d~" % (rng.choice(FUNCTION_NUMBERS + [2, 3, 5, 6]), rng.randint(1, 16))
    if kind == 4:  # rxvt: $ Shift, ^ Ctrl, @ both; a, b, c, d shifted and ctrl arrows
        return rng.choice([b"\x1b[%d%c" % (rng.choice(FUNCTION_NUMBERS + [2, 3, 5, 6, 7, 8]),
                                           rng.choice(b"$^@~")),
                           b"\x1b[%c" % rng.choice(b"abcd"), b"\x1bO%c" % rng.choice(b"abcd")])
    if kind == 5:  # the Linux console's F1-F5, and rxvt's Alt as a leading ESC
        return rng.choice([b"\x1b[[%c" % rng.choice(b"ABCDE"), b"\x1b" + rng.choice(ARROWS)])
    if kind == 6:  # Alt with a letter, a digit or another key
        return b"\x1b%c" % rng.choice(b"abcdefghijklmnorstuvwxyzABCDEFGHIJKLMNORSTUVWXYZ0123456789-=[];',./`\\\r\x7f")
    if kind == 7:  # the application keypad's characters
        return b"\x1bO%c" % rng.choice(b"rstuvwxynkmjolX")
    return b"\x1b"  # Escape, alone or running into what follows


def broken_sequence(rng):
    """Sequences no terminal sends: cut off, with stray bytes, unknown finals, long parameters,
    unfinished strings, broken UTF-8."""
    kind = rng.randrange(6)
    if kind == 0:
        return b"\x1b[" + bytes(rng.choice(b"0123456789;:<=>?") for _ in range(rng.randint(0, 40)))
    if kind == 1:
        return (b"\x1b[" + bytes(rng.choice(b"0123456789;") for _ in range(rng.randint(0, 6))) +
                bytes([rng.randrange(0x20, 0x7f)]))
    if kind == 2:
        return b"\x1bO" + bytes([rng.randrange(0x20, 0x7f)])
    if kind == 3:
        return b"\x1b]" + bytes(rng.randrange(0x20, 0x7f) for _ in range(rng.randint(0, 30))) + \
            rng.choice([b"\a", b"\x1b\\", b""])
    if kind == 4:
        return bytes(rng.randrange(0x80, 0x100) for _ in range(rng.randint(1, 6)))
    return "".join(rng.choice("éÄ─╔█") for _ in range(3)).encode("utf-8")[:rng.randint(1, 8)]


# Characters typed through UTF-8: code page 437's (its glyphs for control codes too, but not the
# heart, which is code 3, Ctrl+C, nor the right arrow, code 26, Ctrl+Z) and some it lacks.
CP437_CHARACTERS = bytes(range(0x80, 0x100)).decode("cp437") + "☺☻♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓←∟↔▲▼"
OTHER_CHARACTERS = "€中文ǅ😀Ωקש"
PLAIN = bytes(sorted(set(range(0x20, 0x7f)) - FORBIDDEN - set(b"fFnNaA")))


def typed_key(rng):
    kind = rng.random()
    if kind < 0.45:
        return bytes([rng.choice(PLAIN)])
    if kind < 0.55:
        return bytes(b for b in rng.choice(WORDS).encode("ascii") if b in PLAIN)
    if kind < 0.70:
        return rng.choice([b"\r", b" ", b"\t", b"\x7f", b"\x08", b"\n"])
    if kind < 0.80:
        return bytes([rng.choice([c for c in range(32) if c not in FORBIDDEN])])
    if kind < 0.92:
        return rng.choice(CP437_CHARACTERS).encode("utf-8")
    if kind < 0.97:
        return rng.choice(OTHER_CHARACTERS).encode("utf-8")
    return b","  # a comma, which a Find entry takes as text


def mouse_report(rng):
    """A mouse report away from the menu line: wheel steps, presses, releases and moves, in SGR
    or the legacy form."""
    button = rng.choice([0, 1, 2, 64, 65, 32, 35, 66, 16, 8, 128])
    row, column = rng.randint(1, 24), rng.randint(1, 200)
    if rng.random() < 0.8:
        return harness.sgr_mouse(button, row, column, release=rng.random() < 0.3)
    return b"\x1b[M" + bytes([32 + button, 32 + min(column, 223), 32 + row])


def storm_key(rng):
    kind = rng.random()
    if kind < 0.004:  # the Find prompt, often with a word of the catalog and Enter
        key = rng.choice(b"fFnN").to_bytes(1, "big")
        if rng.random() < 0.7:
            key += rng.choice(WORDS).encode("ascii") + b"\r"
        return key
    if kind < 0.010:
        return rng.choice(b"aA").to_bytes(1, "big")  # About: the next keys leave it
    if kind < 0.030:
        return mouse_report(rng)
    if kind < 0.45:
        return named_key(rng)
    if kind < 0.55:
        return bytes(b for b in broken_sequence(rng) if b not in FORBIDDEN)
    return typed_key(rng)


FLOOD_BYTES = 5 * 1024 * 1024

# Memory the program may use whatever comes in, as its peak resident size.
MEMORY_LIMIT_KIB = 8 * 1024

# Sequences cut off by the next one: control sequences and mouse reports without their ends.
CUT_OFF = b"\x1b[1;5\x1b[<0;12;\x1b[2\x1b[<64;1\x1b[<\x1b[<35;200;100\x1b[?1;2\x1bO1;"


def flood(piece, introducer=b""):
    return introducer + piece * ((FLOOD_BYTES - len(introducer)) // len(piece))


# What floods in, and whether its keys beep (letters and Escapes do; parts of sequences are no
# keys at all).
FLOODS = [
    ("Escape bytes", flood(b"\x1b"), True),
    ("cut-off sequences", flood(CUT_OFF), False),
    ("one endless control sequence", flood(b"1;", b"\x1b["), False),
    ("one endless mouse report", flood(b"0;", b"\x1b[<"), False),
    ("one endless string", flood(b"title ", b"\x1b]0;"), False),
    ("letters", flood(b"x"), True),
]


class FloodTest(unittest.TestCase):
    def test_a_flood_of_input_keeps_memory_small_and_a_q_after_it_acts_at_once(self):
        for name, data, beeps in FLOODS:
            with self.subTest(flood=name):
                run = harness.PtyRun(self, PROGRAM, harness.catalog(
                    ["IMAGE-001", "First library", "A harbour at dawn"]))
                before = len(run.settled())
                run.write(data)
                started = time.monotonic()
                output = run.settled(quiet=0.3, timeout=10.0)[before:]
                self.assertLess(time.monotonic() - started, 5.0, "still busy with the flood")
                self.assertEqual(b"\a" in output, beeps)
                self.assertLess(run.peak_memory_kib(), MEMORY_LIMIT_KIB)
                run.write(b"Q")
                self.assertEqual(run.wait(timeout=1.0), 0, "Q did not end the program at once")

    def test_keys_typed_ahead_all_act(self):
        records = [["IMAGE-%04d" % number, "Library"] for number in range(1, 1201)]
        session = harness.started(self, PROGRAM, harness.catalog(*records), "IMAGE-0001")
        session.send_bytes(b"\x1b[C" * 1000)
        session.wait_for_text(6, 18, "IMAGE-1001", timeout=20.0)
        self.assertEqual(session.bells(), 0)
        session.send("Q")
        self.assertEqual(session.wait_exit(), 0)


class StormTest(unittest.TestCase):
    def started(self, data):
        session = harness.started(self, PROGRAM, data)
        session.wait_for_menu(10.0)
        return session

    def back_at_the_form(self, session, seed):
        """From wherever the storm left it (the loop, the Find or Go to prompt, a message waiting
        for a key, either About page, the view, the list and its filter field, or a field over a
        view opened from the list), Escape and Enter lead back to the loop; the Escapes after
        them lead out of the deepest of these (a field's text, the field, the view, a running
        filter, the filter, the list). Up then shows the first record, and About redraws the
        form whole around it: values longer than their areas, which run on over the form, are
        gone then."""
        note = "seed %d" % seed
        session.settled_output(quiet=0.6, timeout=45.0)
        for key in ["Escape", "Enter", "Escape", "Enter"] + ["Escape"] * 6:
            self.assertFalse(session.ended(), "the program ended during the storm (%s)" % note)
            session.send(key)
            session.settled_output(quiet=0.3, timeout=10.0)
        session.wait_for(session.menu_shown, 5.0,
                         "the menu line after the storm (%s)" % note)
        session.send("Up")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("a")
        session.wait_for_text(25, 28, ABOUT_PROMPT, timeout=5.0)
        session.send("Escape")
        session.settled_output(quiet=0.2)
        session.send("Escape")
        session.wait_for(session.menu_shown, 5.0,
                         "the form after About (%s)" % note)

    def quits_cleanly(self, session, note):
        session.send("Q")
        self.assertEqual(session.wait_exit(), 0, note)
        self.assertEqual(session.stty_after(), session.stty_before(), note)
        self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST, note)

    def test_a_storm_of_random_keys_leaves_the_form_and_a_clean_quit(self):
        seed = seed_for_this_run()
        rng = random.Random(seed)
        note = "seed %d" % seed
        session = self.started(random_catalog(rng))
        first_record = session.cells()

        started = time.monotonic()
        sent = 0
        while sent < KEYS_IN_STORM:
            chunk = b"".join(storm_key(rng) for _ in range(KEYS_PER_CHUNK))
            sent += KEYS_PER_CHUNK
            if chunk:
                session.send_bytes(chunk)
            if session.ended():
                self.fail("the program ended after %d keys (%s), status %s; screen:\n%s"
                          % (sent, note, session.wait_exit(), session.dump()))
        self.back_at_the_form(session, seed)
        session.wait_for(lambda: session.cells() == first_record, 5.0,
                         "the first record in the form as at start-up (%s)" % note)
        sys.stderr.write("\nkey storm: %d keys, %.1f s (%s)\n"
                         % (sent, time.monotonic() - started, note))
        self.quits_cleanly(session, note)

    def test_a_storm_of_resizes_leaves_the_form_whole(self):
        seed = seed_for_this_run()
        rng = random.Random(seed)
        note = "seed %d" % seed
        session = self.started(harness.catalog(
            ["IMAGE-001", "First library", "A harbour at dawn", "Boats and gulls"],
            ["IMAGE-002", "Second library", "A field of poppies"]))
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-002")
        before = session.cells()

        for _ in range(50):
            if rng.random() < 0.7:
                width, height = rng.randint(2, 79), rng.randint(2, 40)  # too narrow, or too low
                if rng.random() < 0.3:
                    width, height = rng.randint(2, 200), rng.randint(2, 24)
            else:
                width, height = rng.randint(80, 220), rng.randint(25, 70)
            session.resize(width, height)
            time.sleep(rng.choice([0, 0, 0.001, 0.01, 0.03]))
            self.assertFalse(session.ended(), "the program ended during the resizes (%s)" % note)
        session.resize(harness.WIDTH, harness.HEIGHT)
        session.wait_for(lambda: session.cells() == before, 5.0,
                         "the form as before the resizes (%s)" % note)
        self.quits_cleanly(session, note)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_storms.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
