"""First, Previous and Last end to end: the up, left and down arrows in the real program.

Run as: python3 test_navigation.py /path/to/velmar
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

RECORD_BYTES = 300


def record(number):
    """A record of exactly RECORD_BYTES bytes: image name, library, filler lines, marker line."""
    lines = ["IMG%04d" % number, "Library %d" % number]
    size = sum(len(line) + 2 for line in lines) + len("'PA\r\n")
    while size < RECORD_BYTES:
        filler = min(60, RECORD_BYTES - size - 2)
        lines.append("." * filler)
        size += filler + 2
    data = "".join(line + "\r\n" for line in lines) + "'PA\r\n"
    assert len(data) == RECORD_BYTES
    return data


# Five records of 300 bytes: Previous steps back one record, Last reaches the last.
FIVE_RECORDS = "".join(record(number) for number in range(1, 6)).encode("cp437")


class NavigationTest(unittest.TestCase):
    def started(self):
        session = harness.started(self, PROGRAM, FIVE_RECORDS, "IMG0001")
        return session

    def press(self, session, key, name, bells):
        session.send(key)
        session.wait_for_text(6, 18, name + "   ")
        session.wait_for_text(8, 20, "Library %d " % int(name[3:]))
        self.assertEqual(session.bells(), bells, "after %s to %s" % (key, name))

    def test_up_left_and_down_move_through_the_catalog(self):
        session = self.started()
        form = session.screen()
        session.send("Left")  # on the first record, line 1 of 7 characters: a beep alone
        session.wait_for(lambda: session.bells() == 1, what="one bell")
        self.assertEqual(session.screen(), form)

        self.press(session, "Down", "IMG0005", 1)
        self.press(session, "Left", "IMG0004", 1)
        self.press(session, "Left", "IMG0003", 1)
        self.press(session, "Right", "IMG0004", 1)  # Next goes on from the record shown
        self.press(session, "Up", "IMG0001", 1)
        self.press(session, "Right", "IMG0002", 1)
        self.press(session, "Left", "IMG0001", 2)  # from the second record: the first, one beep
        self.press(session, "Right", "IMG0002", 2)

        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_navigation.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
