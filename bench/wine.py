"""The Windows build's figures under wine beside the Linux build, on the same 200 MB catalog in
the same run: the export (csv, jsonl) through a pipe, the search to a hit near the end (from
Enter to the record shown, in tmux), the start-up (from the pane's start to the form shown, the
wine server already running), and velmar.exe's size. Wine's own overhead is in every figure.

Run as: python3 bench/wine.py (after `make windows`; builds build-bench/ as bench/run.py does)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402
import run as bench  # noqa: E402
import test_wine  # noqa: E402

WINDOWS_PROGRAM = os.path.join(ROOT, "build-windows", "velmar.exe")
PREFIX = os.path.join(ROOT, "build-windows", "wine")


def median(values):
    return sorted(values)[len(values) // 2]


def export_ms(command, rounds=3):
    bench.timed_run(command)
    return 1000 * median([bench.timed_run(command) for _ in range(rounds)])


def session_times(program, catalog_bytes_path, rounds=3):
    """Median seconds from the pane's start to the form, and from Enter to the hit's record."""
    starts, searches = [], []
    with open(catalog_bytes_path, "rb") as data:
        catalog = data.read()
    for _ in range(rounds):
        with harness.Session(program, catalog) as session:
            began = time.perf_counter()
            session.wait_for(lambda: "Image Name:" in session.row(6), timeout=60,
                             what="the form")
            starts.append(time.perf_counter() - began)
            first = session.text_at(6, 18, 12)
            session.send("f")
            session.wait_for_text(25, 5, "Find ► ")
            session.send_text(bench.HIT)
            session.wait_for_text(25, 12, bench.HIT)
            began = time.perf_counter()
            session.send("Enter")
            session.wait_for(lambda: session.text_at(6, 18, 12) != first
                             and "Searching" not in session.row(25), timeout=120,
                             what="the hit")
            searches.append(time.perf_counter() - began)
    return median(starts), median(searches)


def main():
    if not os.path.exists(WINDOWS_PROGRAM):
        sys.exit("bench: build-windows/velmar.exe is missing (make windows)")
    bench.build()
    test_wine.PROGRAM = os.path.join(bench.BUILD, "velmar")
    test_wine.WINDOWS_PROGRAM = WINDOWS_PROGRAM
    test_wine.setUpModule()
    directory = tempfile.mkdtemp(prefix="velmar-bench-wine-")
    try:
        large = os.path.join(directory, "large.dat")
        subprocess.run([os.path.join(bench.BUILD, "generate_catalog"), large,
                        str(200 * 1024 * 1024), bench.HIT], check=True)
        rows = []
        for name in ("csv", "jsonl"):
            linux = export_ms([test_wine.PROGRAM, "--export=" + name, large])
            wine = export_ms([test_wine.WINE_RUN, PREFIX, WINDOWS_PROGRAM, "--export=" + name,
                              large])
            rows.append(("export as %s (200 MB), ms" % name, linux, wine))
        linux_start, linux_search = session_times(test_wine.PROGRAM, large)
        wine_start, wine_search = session_times(
            os.path.join(test_wine.launcher_directory, "velmar"), large)
        rows.append(("search to a hit near the end (200 MB), ms", 1000 * linux_search,
                     1000 * wine_search))
        rows.append(("start-up to the form (200 MB), ms", 1000 * linux_start,
                     1000 * wine_start))
    finally:
        shutil.rmtree(directory, ignore_errors=True)
        test_wine.tearDownModule()
        subprocess.run([test_wine.WINE_RUN, PREFIX, "--stop"])
    print("%-44s %10s %10s %7s" % ("figure", "Linux", "wine", "ratio"))
    for name, linux, wine in rows:
        print("%-44s %10.0f %10.0f %7.2f" % (name, linux, wine, wine / linux))
    print("velmar.exe: %d bytes" % os.path.getsize(WINDOWS_PROGRAM))


if __name__ == "__main__":
    main()
