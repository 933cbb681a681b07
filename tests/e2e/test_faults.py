"""The system's calls made to fail at chosen points under the running program, by a library
preloaded into it (faults.cpp, built beside the program; Linux with glibc): a write to the
terminal that fails leaves the next frame whole; EIO and the end of the terminal's input end the
run with one line; a read that finds nothing, or a wait that said input had come when none had,
waits again, also in a search; each part of the restore is written however another fared, and a
failed setting is tried once more and then reported; a first setting that fails ends start-up
with one line and nothing drawn; memory that runs out ends the browser, the export and start-up
with one line, the terminal put back.

Run as: python3 test_faults.py /path/to/velmar
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

PROGRAM = None
LIBRARY = None

RECORDS = harness.catalog(*[["IMAGE-%03d" % number, "Library %d" % number,
                             "Title of record %d" % number] + ["Line %d of it" % line
                                                               for line in range(4, 12)]
                            for number in range(1, 6)])

OUT_OF_MEMORY = b"velmar: out of memory\n"
SETTINGS_NOT_BACK = b"velmar: the terminal's settings could not be put back"


def setUpModule():
    global LIBRARY
    LIBRARY = os.environ.get("VELMAR_FAULTS_LIBRARY") or os.path.join(
        os.path.dirname(PROGRAM), "libvelmar_faults.so")
    if not os.path.exists(LIBRARY):
        print("skipped: the fault library is not built here (Linux with glibc only)",
              file=sys.stderr)
        raise unittest.SkipTest("no fault library")


class FaultTest(unittest.TestCase):
    def faulty(self, rules, arm="file", catalog=RECORDS, first_image="IMAGE-001",
               make_catalog=None):
        """A session of the program with `rules` (VELMAR_FAULTS) armed by a file of the test
        (arm()), from the start (arm=None) or by an opening ("open:TEXT"); its standard error
        goes to a file (stderr()). `make_catalog`, given the session's directory, writes the
        catalog there in place of `catalog`."""
        control = tempfile.mkdtemp(prefix="velmar-e2e-faults-")
        self.addCleanup(shutil.rmtree, control, True)
        self.arm_path = os.path.join(control, "armed")
        self.stderr_path = os.path.join(control, "stderr")
        environment = ["LD_PRELOAD=" + LIBRARY, "VELMAR_FAULTS=" + rules]
        if arm is not None:
            environment.append("VELMAR_FAULTS_ARM=" + (self.arm_path if arm == "file" else arm))
        launcher = harness.write_launcher(os.path.join(control, "velmar"),
                                          ["env", *environment, PROGRAM], stderr=self.stderr_path)
        session = harness.Session(launcher, None if make_catalog else catalog)
        self.addCleanup(session.close)
        if make_catalog:
            make_catalog(session.directory)
        session.start()
        if first_image is not None:
            session.wait_for_text(6, 18, first_image)
        return session

    def arm(self):
        open(self.arm_path, "w").close()

    def stderr(self):
        with open(self.stderr_path, "rb") as errors:
            return errors.read()

    def assert_put_back(self, session, modes_off=0):
        """The terminal as it was after the run: its settings, and its modes but `modes_off` of
        them at the most."""
        self.assertEqual(session.stty_after(), session.stty_before())
        off = [name for name, value in session.modes_after_exit.items()
               if harness.MODES_AT_REST[name] != value]
        self.assertLessEqual(len(off), modes_off, "modes left on: %s" % off)

    def test_a_failed_write_leaves_the_next_frame_whole(self):
        cases = [
            # rules, whether the frame after the failure is whole at once
            ("write:1:ENOBUFS", True),
            ("write:1:0", True),  # nothing taken, and no reason given
            ("write:1-2:ENOBUFS", False),  # the frame and its whole redraw at once both fail
        ]
        reference = harness.started(self, PROGRAM, RECORDS, "IMAGE-001")
        for rules, whole_at_once in cases:
            with self.subTest(rules):
                session = self.faulty(rules)
                self.arm()
                for step, image in enumerate(["IMAGE-002", "IMAGE-003"]):
                    for run in (session, reference):
                        run.send("Right")
                    reference.wait_for_text(6, 18, image)
                    if step == 0 and not whole_at_once:
                        continue  # the screen is known to be stale until the next frame
                    session.wait_for_text(6, 18, image)
                    session.settled_output()
                    reference.settled_output()
                    self.assertEqual(session.cells(), reference.cells(),
                                     "after %s\n%s" % (image, session.dump()))
                reference.send("Up")
                reference.wait_for_text(6, 18, "IMAGE-001")
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                self.assert_put_back(session)
                session.close()

    def test_eio_and_the_end_of_input_end_the_run_with_one_line(self):
        cases = [
            ("write:1:EIO", b"velmar: cannot write to the terminal: Input/output error\n"),
            ("read:1:EIO", b"velmar: cannot read the terminal: Input/output error\n"),
            ("read:1-:0", b"velmar: the terminal's input ended\n"),  # it says input, then none
        ]
        for rules, line in cases:
            with self.subTest(rules):
                session = self.faulty(rules)
                self.arm()
                session.send("Right")
                self.assertEqual(session.wait_exit(), 1)
                self.assertEqual(self.stderr(), line)
                self.assert_put_back(session)
                session.close()

    def test_a_read_that_finds_nothing_waits_again(self):
        session = self.faulty("read:1-3:0")
        self.arm()
        session.send("Right")
        session.wait_for_text(6, 18, "IMAGE-002")
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_a_search_goes_on_after_waits_that_said_input_had_come_when_none_had(self):
        # A catalog with a sparse run of NULs the search takes a second or two to read through;
        # while it runs, the looks at the keyboard are told input waits, twenty times.
        def make_catalog(directory):
            harness.write_sparse_catalog(self, directory, 1 << 30)

        session = self.faulty("poll:1-20:readable", make_catalog=make_catalog)
        session.send("f")
        session.send_text("nowhere")
        session.send("Enter")
        session.wait_for_text(25, 5, "Searching...")
        self.arm()
        session.wait_for_text(25, 5, "Not Found.", timeout=20.0)
        session.send("x")
        session.wait_for_menu()
        session.send("q")
        self.assertEqual(session.wait_exit(), 0)

    def test_every_part_of_the_restore_is_written_however_another_fared(self):
        # The writes after Q: the last frame, then the restore's parts, one a write each.
        for failing in (2, 3, 6, 10):
            with self.subTest(failing_write=failing):
                session = self.faulty("write:%d:EIO" % failing)
                self.arm()
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                self.assert_put_back(session, modes_off=1)
                session.close()

    def test_a_failed_setting_is_tried_again_then_reported(self):
        for rules, put_back in (("tcsetattr:1:EIO", True), ("tcsetattr:1-2:EIO", False)):
            with self.subTest(rules):
                session = self.faulty(rules)
                self.arm()
                session.send("q")
                self.assertEqual(session.wait_exit(), 0)
                if put_back:
                    self.assert_put_back(session)
                    self.assertEqual(self.stderr(), b"")
                else:
                    self.assertNotEqual(session.stty_after(), session.stty_before())
                    self.assertTrue(self.stderr().startswith(SETTINGS_NOT_BACK), self.stderr())
                session.close()

    def test_a_first_setting_that_fails_ends_start_up_with_nothing_drawn(self):
        session = self.faulty("tcsetattr:1:EIO", arm=None, first_image=None)
        self.assertEqual(session.wait_exit(), 1)
        self.assertEqual(self.stderr(),
                         b"velmar: cannot set the terminal's modes: Input/output error\n")
        self.assertNotIn(b"\x1b", session.output(), "nothing drawn")
        self.assertEqual(session.stty_after(), session.stty_before())

    def test_memory_that_runs_out_ends_every_mode_with_one_line(self):
        # In the browser, at a key; at start-up, from the catalog's opening on.
        for arm, keys in (("file", ["Right"]), ("open:VELMAR.DAT", [])):
            with self.subTest(arm=arm):
                session = self.faulty("malloc:1-:ENOMEM", arm=arm, first_image=None)
                if arm == "file":
                    session.wait_for_text(6, 18, "IMAGE-001")
                    self.arm()
                for key in keys:
                    session.send(key)
                self.assertEqual(session.wait_exit(), 1)
                self.assertEqual(self.stderr(), OUT_OF_MEMORY)
                self.assert_put_back(session)
                session.close()
        # In the export, at every allocation after the opening in turn, until the export is done
        # before the failing one: one of them is a record's, half-way through the records.
        directory = tempfile.mkdtemp(prefix="velmar-e2e-faults-")
        self.addCleanup(shutil.rmtree, directory, True)
        with open(os.path.join(directory, "VELMAR.DAT"), "wb") as data:
            data.write(RECORDS * 50 + harness.catalog(["IMAGE-BIG"] + ["z" * 30000] * 20) +
                       RECORDS * 50)
        environment = dict(os.environ, LD_PRELOAD=LIBRARY, VELMAR_FAULTS_ARM="open:VELMAR.DAT")
        whole = subprocess.run([PROGRAM, "--export=csv"], cwd=directory, env=environment,
                               capture_output=True, timeout=30)
        self.assertEqual(whole.returncode, 0)
        part_way = False
        for first in range(1, 100):
            environment["VELMAR_FAULTS"] = "malloc:%d-:ENOMEM" % first
            run = subprocess.run([PROGRAM, "--export=csv"], cwd=directory, env=environment,
                                 capture_output=True, timeout=30)
            if run.returncode == 0 and run.stdout == whole.stdout:
                break
            with self.subTest(export_from_allocation=first):
                self.assertEqual((run.returncode, run.stderr), (1, OUT_OF_MEMORY))
                self.assertTrue(whole.stdout.startswith(run.stdout))
                part_way |= 0 < len(run.stdout) < len(whole.stdout)
        self.assertTrue(part_way, "memory ran out once during the records")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_faults.py /path/to/velmar")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
