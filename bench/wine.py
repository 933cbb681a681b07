"""The Windows build's figures under wine beside the Linux build, on the same 200 MB catalog in
the same run: the export (csv, jsonl) through a pipe, the search to a hit near the end (from
Enter to the record shown, in tmux), the start-up (from the pane's start to the form shown, the
wine server already running), and velmar.exe's size. Wine's own overhead is in every figure.
Then, reported only, the time from P to the job accepted through wine's spooler by a private
cupsd: the printout drawn as pages (GDI), beside a RAW job of the same text.

Run as: python3 bench/wine.py (after `make windows`; builds build-bench/ as bench/run.py does,
and the two printing benches in build-windows/)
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
import spooler  # noqa: E402
import test_wine  # noqa: E402

WINDOWS_PROGRAM = os.path.join(ROOT, "build-windows", "velmar.exe")
PREFIX = os.path.join(ROOT, "build-windows", "wine-e2e")  # the end-to-end tests' (test_wine.py)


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


def bench_figures(program, queue_name, environment):
    """The `name = number` lines a printing bench under wine prints, as a dict."""
    result = subprocess.run([test_wine.WINE_RUN, PREFIX, program, queue_name], check=True,
                            capture_output=True, text=True, env=environment, timeout=300)
    return dict((name, float(value)) for name, value in
                (line.split(" = ") for line in result.stdout.splitlines() if " = " in line))


def printing_figures():
    """P to the job accepted through wine's spooler by a private cupsd, as pages and as a RAW
    job of the same text (medians of 31); None where cupsd is not installed."""
    if not os.access(spooler.CUPSD, os.X_OK):
        return None
    subprocess.run(["cmake", "--build", os.path.dirname(WINDOWS_PROGRAM), "--target",
                    "spooler_bench", "raw_job_bench"], check=True, stdout=subprocess.DEVNULL)
    queue = spooler.PrivateSpooler()
    try:
        queue.start()
        environment = dict(os.environ, CUPS_SERVER=queue.socket, CUPS_SERVERROOT=queue.root)
        # Wine takes the new server's printers into its own list at a program's start.
        subprocess.run([test_wine.WINE_RUN, PREFIX, WINDOWS_PROGRAM, "--version"], check=True,
                       stdout=subprocess.DEVNULL, env=environment)
        directory = os.path.dirname(WINDOWS_PROGRAM)
        pages = bench_figures(os.path.join(directory, "spooler_bench.exe"), "capture",
                              environment)
        raw = bench_figures(os.path.join(directory, "raw_job_bench.exe"), "capture", environment)
        return pages["velmar ms"], raw["raw ms"]
    finally:
        queue.close()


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
        printing = printing_figures()
    finally:
        shutil.rmtree(directory, ignore_errors=True)
        test_wine.tearDownModule()
        subprocess.run([test_wine.WINE_RUN, PREFIX, "--stop"])
    print("%-44s %10s %10s %7s" % ("figure", "Linux", "wine", "ratio"))
    for name, linux, wine in rows:
        print("%-44s %10.0f %10.0f %7.2f" % (name, linux, wine, wine / linux))
    print("velmar.exe: %d bytes" % os.path.getsize(WINDOWS_PROGRAM))
    if printing:
        print("P to the job accepted under wine (median of 31): pages through GDI %.1f ms, "
              "a RAW job of the same text %.1f ms" % printing)
    else:
        print("P to the job accepted under wine: not measured (cupsd is not installed)")


if __name__ == "__main__":
    main()
