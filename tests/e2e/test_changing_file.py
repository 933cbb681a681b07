"""A data file that changes under the running program, end to end: cut short, cut to nothing,
grown, rewritten, or replaced by another file. Every move and search afterwards either shows a
record or takes the error path (the data-file message on row 25), and Q still quits.

Run as: python3 test_changing_file.py /path/to/velmar
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

# The data file's message, with or without the reason after the name.
ERROR_MESSAGE = "Cannot read VELMAR.DAT"
NOT_FOUND = "Not Found.  Press any key to continue..."


def records(first, count, word="poppies"):
    """`count` records of about 450 bytes from number `first` on; every tenth holds `word`."""
    filler = ["Line %d of the description, long enough to fill" % line for line in range(2, 9)]
    return [["IMAGE-%03d" % number, "Library %d" % number,
             "A field of %s" % word if number % 10 == 0 else "Title %d" % number] + filler
            for number in range(first, first + count)]


# 200 records: more than the reader's block, so some moves read what it still holds and others
# what the file holds now.
CATALOG = harness.catalog(*records(1, 200))

def write(path, data, mode="wb"):
    with open(path, mode) as file:
        file.write(data)


def replace(path, data):
    write(path + ".new", data)
    os.rename(path + ".new", path)


# The changes, each done while record 2 is on screen.
CHANGES = {
    "cut to nothing": lambda path: os.truncate(path, 0),
    "cut to half": lambda path: os.truncate(path, len(CATALOG) // 2),
    "cut inside the second record": lambda path: os.truncate(path, 700),
    "grown": lambda path: write(path, harness.catalog(*records(201, 50)), "ab"),
    "rewritten with other records": lambda path: write(
        path, harness.catalog(*records(500, 300, "tulips"))),
    "rewritten as one long line": lambda path: write(path, b"x" * 100000),
    "replaced by another file": lambda path: replace(path, harness.catalog(*records(900, 3))),
}


def search(session):
    session.send("F")
    session.wait_for_text(25, 5, "Find ► ")
    session.send_text("poppies")
    session.send("Enter")


# The four moves, and a search.
ACTIONS = {"Next": lambda session: session.send("Right"),
           "First": lambda session: session.send("Up"),
           "Last": lambda session: session.send("Down"),
           "Previous": lambda session: session.send("Left"),
           "Find": search}


class ChangingFileTest(unittest.TestCase):
    def outcome(self, session, what):
        """Waits until the action has ended at the loop again, answering the messages it shows
        on the way; returns the messages it showed, in order ("error", "not found")."""
        shown = []
        deadline = time.monotonic() + 15.0
        while True:
            self.assertFalse(session.ended(), "the program ended during %s" % what)
            session.settled_output(quiet=0.3)
            status = session.row(25)
            if status.startswith("    " + ERROR_MESSAGE):
                shown.append("error")
                session.send("x")
            elif status.startswith("    " + NOT_FOUND):
                shown.append("not found")
                session.send("x")
            elif status.startswith(harness.MENU_ROW.rstrip()):
                return shown
            self.assertLess(time.monotonic(), deadline, "%s did not come back to the loop; "
                            "screen:\n%s" % (what, session.dump()))
            self.assertLess(len(shown), 5, "%s reported %s" % (what, shown))

    def test_every_action_after_a_change_shows_a_record_or_reports_the_error(self):
        for change, make in CHANGES.items():
            with self.subTest(change=change):
                session = harness.started(self, PROGRAM, CATALOG, "IMAGE-001")
                session.send("Right")
                session.wait_for_text(6, 18, "IMAGE-002")
                make(os.path.join(session.directory, "VELMAR.DAT"))

                outcomes = {}
                for action, act in ACTIONS.items():
                    act(session)
                    what = "%s after the file was %s" % (action, change)
                    outcomes[action] = self.outcome(session, what)
                    if change != "rewritten as one long line":  # shown, it runs over the form
                        self.assertEqual(session.text_at(3, 9, 14), "VELMAR CATALOG", what)
                    if change == "grown" and action == "Last":
                        # The end is found from the file's size when the key is pressed.
                        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-250", what)
                if change == "cut to nothing":
                    # Next may still show the record after IMAGE-002 from what the reader holds.
                    del outcomes["Next"]
                    # An action whose read fails leaves the record shown current, so Previous
                    # reads too, and fails.
                    self.assertEqual(outcomes, {"First": ["error"], "Last": ["error"],
                                                "Previous": ["error"],
                                                "Find": ["not found", "error"]})
                if change == "rewritten as one long line":  # cut, it is a record like any other
                    self.assertEqual(outcomes["First"], [])
                    self.assertEqual(outcomes["Last"], [])
                if change == "replaced by another file":  # the program reads the file it opened
                    self.assertEqual(outcomes, {action: [] for action in ACTIONS})
                    self.assertEqual(session.text_at(6, 18, 9), "IMAGE-200")

                session.send("Q")
                self.assertEqual(session.wait_exit(), 0)
                self.assertEqual(session.stty_after(), session.stty_before())
                self.assertEqual(session.modes_after_exit, harness.MODES_AT_REST)
                session.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_changing_file.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
