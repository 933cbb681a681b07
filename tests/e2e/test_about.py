"""The About screen end to end: both pages, then back to the form with the same record.

Run as: python3 test_about.py /path/to/velmar
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None

BLUE, LIGHT_GREY, YELLOW, BRIGHT_WHITE = 1, 7, 14, 15

PROMPT = "Press any key to continue..."
MORE_INFO = ("MORE INFO: In addition to the RIGHT arrow key, the SPACE, RETURN ",
             "and ENTER keys can be used to browse forward through the records.",
             "L or Tab: list  G: go to record  Backspace: back  V: whole record")


THREE_RECORDS = harness.catalog(
    ["IMAGE-001", "First library", "A harbour at dawn"],
    ["IMAGE-002", "Second library", "A field of poppies"],
    ["IMAGE-003", "Third library", "Mountains in snow"],
)


class AboutTest(unittest.TestCase):
    def assert_colours(self, cells, row, first, last, foreground):
        for column in range(first, last + 1):
            cell = cells[row - 1][column - 1]
            self.assertEqual((cell.foreground, cell.background, cell.blink),
                             (foreground, BLUE, False), "row %d column %d" % (row, column))

    def test_two_pages_then_the_form_with_the_same_record(self):
        session = harness.started(self, PROGRAM, THREE_RECORDS, "IMAGE-001")
        form = session.screen()

        session.send("a")
        session.wait_for_text(25, 28, PROMPT)
        page = session.screen()
        cells = session.cells()
        self.assertEqual(page[0], form[0], "the frame's top is the form's")
        self.assertEqual(page[23], form[23], "the frame's bottom is the form's")
        self.assertEqual(page[22], form[22], "the notice row is the form's")
        self.assertEqual(page[2][:26], "  │ ║   VELMAR CATALOG   ║")
        self.assertTrue(page[1][26:63].strip(), "the picture starts on row 2")
        self.assertTrue(page[16][17:63].strip(), "the picture ends on row 17")
        self.assertEqual(page[24].strip(), PROMPT, "row 25 holds the prompt and nothing else")
        self.assertIn("VELMAR.DAT", page[18] + page[19] + page[20])
        self.assert_colours(cells, 3, 9, 22, YELLOW)
        self.assert_colours(cells, 19, 7, 7 + len(page[18][6:71].rstrip()) - 1, YELLOW)
        self.assert_colours(cells, 23, 23, 60, BRIGHT_WHITE)
        self.assert_colours(cells, 25, 28, 55, BRIGHT_WHITE)
        self.assert_colours(cells, 10, 4, 76, LIGHT_GREY)

        session.send("Right")  # ends page one and is not acted on
        session.wait_for_text(19, 7, MORE_INFO[0])
        second = session.screen()
        self.assertEqual(second[19][6:71], MORE_INFO[1])
        self.assertEqual(second[20][6:71], MORE_INFO[2], "nothing of the credit lines is left")
        self.assertEqual(second[:18], page[:18])
        self.assertEqual(second[21:], page[21:])
        self.assert_colours(session.cells(), 20, 7, 71, YELLOW)

        session.send("Down")  # ends page two and is not acted on
        session.wait_for_menu()
        self.assertEqual(session.screen(), form, "the same record, the menu line back")
        self.assertEqual(session.bells(), 0)

        session.send("Space")  # the loop goes on from the same file position
        session.wait_for_text(6, 18, "IMAGE-002")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_about.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
