"""Where the user is, end to end: the view's header says which record of how many, G goes to a
record by its number, Backspace goes back to where a jump came from (also after "Not Found."),
a search that finds only the record shown says so, and V after a search opens at the text.

Run as: python3 test_where_am_i.py /path/to/velmar
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

GO_TO_PROMPT = "Go to record ► "
NOT_FOUND = "Not Found.  Press any key to continue..."
ONLY_THIS = "Only this record holds the text."


def six_hundred():
    records = [["IMAGE-%03d" % number, "Library %d" % number] for number in range(1, 601)]
    # Record 301 holds a word no other record holds, on its line 50 of 89.
    records[300] += ([""] * 9 + ["line %d" % line for line in range(12, 50)] + ["a lone Zebra"] +
                     ["line %d" % line for line in range(51, 90)])
    return harness.catalog(*records)


class WhereAmITest(unittest.TestCase):
    def started(self):
        return harness.started(self, PROGRAM, six_hundred(), "IMAGE-001")

    def test_go_to_and_back_and_the_views_header(self):
        session = self.started()
        session.send("g")
        session.wait_for_text(25, 5, GO_TO_PROMPT)
        session.send_text("300")
        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-300")
        session.wait_for_menu()
        session.send("v")
        session.wait_for_text(1, 1, "Record 300 of 600")
        self.assertEqual(session.text_at(1, 72, 9), "IMAGE-300")
        self.assertEqual(session.text_at(2, 1, 21), "Image Name: IMAGE-300")
        # In the view G goes to another record's view.
        session.send("G")
        session.wait_for_text(25, 5, GO_TO_PROMPT)
        session.send_text("1,2")
        session.send("Enter")
        session.wait_for_text(1, 1, "Record 12 of 600")
        session.send("Escape")
        session.wait_for_text(6, 18, "IMAGE-012")
        # Backspace goes back one jump at a time, then beeps.
        session.send("BSpace")
        session.wait_for_text(6, 18, "IMAGE-300")
        session.send("BSpace")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("BSpace")
        session.wait_for(lambda: session.bells() == 1, what="the beep")
        # A number past the last beeps and keeps the field; Esc empties it, then leaves.
        session.send("g")
        session.send_text("601")
        session.send("Enter")
        session.wait_for(lambda: session.bells() == 2, what="the beep")
        self.assertEqual(session.text_at(25, 5, 18), GO_TO_PROMPT + "601")
        session.send("Escape")
        session.send("Escape")
        session.wait_for_menu()
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-001")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_a_typo_then_not_found_and_back(self):
        session = self.started()
        session.send("g")
        session.send_text("250")
        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-250")
        session.send("f")
        session.send_text("Libary 400")
        session.send("Enter")
        session.wait_for_text(25, 5, NOT_FOUND)
        session.send("x")
        session.wait_for_text(6, 18, "IMAGE-001")
        session.send("BSpace")
        session.wait_for_text(6, 18, "IMAGE-250")
        session.wait_for_menu()

    def test_the_only_hit_and_the_view_at_the_text(self):
        session = self.started()
        session.send("f")
        session.send_text("zebra")
        session.send("Enter")
        session.wait_for_text(6, 18, "IMAGE-301")
        session.wait_for_menu()
        session.send("n")
        session.wait_for_text(25, 5, ONLY_THIS)
        self.assertEqual(session.text_at(6, 18, 9), "IMAGE-301")
        session.send("v")
        # Line 50 on the second row of text, its text highlighted.
        session.wait_for_text(3, 1, "Line 50: a lone Zebra")
        self.assertEqual(session.text_at(2, 1, 16), "Line 49: line 49")
        self.assertEqual(session.text_at(1, 1, 17), "Record 301 of 600")
        zebra = session.cell(3, 17)
        self.assertEqual((zebra.character, zebra.foreground, zebra.background), ("Z", 1, 7))
        self.assertEqual(session.cell(3, 22).background, 1)
        session.send("q")
        session.wait_for_text(6, 18, "IMAGE-301")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
