#!/usr/bin/env python3
"""Builds velmar and its benchmarks in Release, generates a 200 MB catalog and prints one table of
figures, each beside its reference measured in the same run.

  python3 bench/run.py            (or: make bench)

Figures: search to a hit near the end beside grep, in the catalog with CR LF line ends and in
the same catalog with LF line ends, and in one with accented letters in every record beside the
plain one; each of the three searches beside the reference scan of bench/reference_scan.h, the
floor no search with the reader's rules can beat; First, Previous, Last and start-up on the
200 MB catalog beside a 20 KB one; the program's peak resident memory on both; idle CPU over 10
seconds in a terminal, with its wake-ups (context switches) and bytes sent meanwhile; bytes sent to
the terminal for one Next and for a full redraw, in 80x25, 80x24 and 200x60 windows; the export of the
200 MB catalog as CSV and as JSON Lines beside iconv and wc -l, with its peak memory; the time
from P to the job accepted by a private spooler, beside lp sending the same text; V on a long
record beside a short one, and the bytes it sends beside a full redraw.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402
import spooler  # noqa: E402

HIT = "quartzite obelisk"
# The hit in the catalog where every record has accented letters: it begins with a small e acute
# (code page 437), so the search compares its first byte in both cases.
HIT_ACCENTED = b"\x82tude quartzite"


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DVELMAR_BENCH=ON", "-DVELMAR_TESTS=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2)], check=True,
                   stdout=subprocess.DEVNULL)


def navigation_figures():
    """Microseconds per action on the 20 KB and the 200 MB catalog, from the navigation bench."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([os.path.join(BUILD, "navigation_bench"), "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json", "--benchmark_min_time=0.2"],
                       check=True, stdout=subprocess.DEVNULL)
        runs = json.load(open(out.name))["benchmarks"]
    figures = {}
    for run in runs:
        action, size = run["name"].split("/", 1)
        figures[(action, size)] = run["real_time"]  # microseconds
    return figures


def search_figures(catalog, text=HIT):
    """Our search time, grep's, their ratio and our peak memory while searching, on the big
    catalog, from the search bench's `name = number` lines."""
    result = subprocess.run([os.path.join(BUILD, "search_bench"), catalog, text],
                            check=True, capture_output=True, text=True)
    figures = {}
    for line in result.stdout.splitlines():
        match = re.match(r"^(\w[\w ]*\w)\s*=\s*([0-9.]+)", line)
        if match:
            figures[match.group(1)] = float(match.group(2))
    return figures, result.stdout


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def process_status(pid):
    """The numeric fields of /proc/PID/status by name, each its first number (KB for the
    memory fields)."""
    fields = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            words = value.split()
            if words and words[0].isdigit():
                fields[name] = int(words[0])
    return fields


def context_switches(pid):
    """Voluntary plus involuntary context switches of the process so far: its wake-ups."""
    status = process_status(pid)
    return status["voluntary_ctxt_switches"] + status["nonvoluntary_ctxt_switches"]


def peak_resident_kb(pid):
    return process_status(pid).get("VmHWM", 0)


def terminal_figures(catalog_path, idle_seconds, width=harness.WIDTH, height=harness.HEIGHT):
    """Runs the program in tmux on the catalog in a window of the given size: bytes for the first
    frame and for one Next, idle CPU, wake-ups and bytes sent, and peak memory after Last,
    Previous, First and a search to the end."""
    session = harness.Session(os.path.join(BUILD, "velmar"), catalog=None, width=width,
                              height=height)
    os.symlink(catalog_path, os.path.join(session.directory, "VELMAR.DAT"))
    # The screen stands in the middle; a 24-row window shows it from its top, less row 7.
    top, left = max(height - 25, 0) // 2, (width - 80) // 2
    figures = {"width": min(width, 250)}
    with session:
        session.wait_for_text(top + 3, left + 9, "VELMAR CATALOG", timeout=20)
        first_frame = len(session.settled_output())
        session.send("Right")
        after_next = len(session.settled_output())
        figures["redraw bytes"] = first_frame
        figures["next bytes"] = after_next - first_frame
        pid = session.program_pid()
        if idle_seconds:
            # The view's header needs the count, which then runs between keys: once it is done
            # the program sleeps with no timer.
            session.send("v")
            session.wait_for(lambda: "Record 2 of" in session.row(top + 1) and
                             "..." not in session.row(top + 1), timeout=20, what="the count")
            session.send("Escape")
            session.wait_for_text(top + 3, left + 9, "VELMAR CATALOG")
            session.settled_output()
            ticks, switches, sent = cpu_ticks(pid), context_switches(pid), len(session.output())
            time.sleep(idle_seconds)
            figures["idle cpu %"] = 100.0 * (cpu_ticks(pid) - ticks) / os.sysconf("SC_CLK_TCK") \
                / idle_seconds
            figures["idle wake-ups"] = context_switches(pid) - switches
            figures["idle bytes"] = len(session.output()) - sent
        # The list: the bytes of its first frame and of one step of its cursor.
        sent = len(session.settled_output())
        session.send("l")
        session.wait_for_text(1, 1, "No.", timeout=20)
        opened = len(session.settled_output())
        session.send("Down")
        stepped = len(session.settled_output())
        figures["list bytes"] = opened - sent
        figures["list step bytes"] = stepped - opened
        session.send("Escape")
        session.wait_for_text(top + 3, left + 9, "VELMAR CATALOG")
        for key in ("Down", "Left", "Up"):
            session.send(key)
            session.settled_output()
        session.send("f")
        session.send_text(HIT)
        session.send("Enter")
        status_row = 24 if height == 24 else top + 25
        session.wait_for(lambda: "Searching" not in session.row(status_row), timeout=120,
                         what="the search to end")
        figures["peak rss kb"] = peak_resident_kb(pid)
        session.send("q")
        session.wait_exit(timeout=10)
    return figures


def view_figures(directory):
    """Microseconds to open the view of the whole record, and to go to its end, on a record that
    fills one screen, one of 1,000 lines and one of 1,000 lines of 32,767 bytes, from the view
    bench; and the bytes sent for opening the view of a 1,000-line record in an 80x25 window,
    and for going back to the form, beside a full redraw."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([os.path.join(BUILD, "view_bench"), "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json", "--benchmark_min_time=0.2"],
                       check=True, stdout=subprocess.DEVNULL)
        runs = json.load(open(out.name))["benchmarks"]
    figures = {run["name"]: run["real_time"] for run in runs}
    line = bytes(ord("a") + i % 26 for i in range(70))
    record = b"LONG-001\r\n" + b"\r\n" * 10 + (line + b"\r\n") * 1000 + b"'PA\r\n"
    catalog = os.path.join(directory, "long-record.dat")
    with open(catalog, "wb") as data:
        data.write(record + b"SHORT-002\r\n'PA\r\n")
    session = harness.Session(os.path.join(BUILD, "velmar"), catalog=None)
    os.symlink(catalog, os.path.join(session.directory, "VELMAR.DAT"))
    with session:
        session.wait_for_text(6, 18, "LONG-001", timeout=20)
        first_frame = len(session.settled_output())
        session.send("v")
        session.wait_for_text(2, 1, "Image Name: LONG-001")
        opened = len(session.settled_output())
        session.send("Escape")
        session.wait_for_text(6, 18, "LONG-001")
        closed = len(session.settled_output())
        figures["redraw bytes"] = first_frame
        figures["open bytes"] = opened - first_frame
        figures["close bytes"] = closed - opened
        session.send("q")
        session.wait_exit(timeout=10)
    os.unlink(catalog)
    return figures


def timed_run(command):
    """Wall-clock seconds of one run, its output to /dev/null."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=null, check=True)
        return time.perf_counter() - start


def peak_resident_of_run(command):
    """The peak resident KB of one run and the most of it that was the process's own (anonymous)
    memory rather than mapped files such as shared libraries, as the process itself last showed
    them: the figure the kernel gives a parent also holds the forked parent's pages from before
    the exec."""
    peak = own = 0
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=null)
        while process.poll() is None:
            try:
                status = process_status(process.pid)
                peak = max(peak, status["VmHWM"])
                own = max(own, status["RssAnon"])
            except (OSError, KeyError):
                pass
            time.sleep(0.005)
    return peak, own


def export_figures(catalog):
    """Median milliseconds of five warm runs each of the export in both formats, iconv's
    conversion and wc -l on the catalog, and the export's peak resident KB."""
    commands = {
        "csv": [os.path.join(BUILD, "velmar"), "--export=csv", catalog],
        "jsonl": [os.path.join(BUILD, "velmar"), "--export=jsonl", catalog],
        "iconv": ["iconv", "-f", "CP437", "-t", "UTF-8", catalog],
        "wc": ["wc", "-l", catalog],
    }
    times = {name: [] for name in commands}
    for command in commands.values():
        timed_run(command)
    for _ in range(5):  # interleaved, so that a busy moment weighs on all alike
        for name, command in commands.items():
            times[name].append(timed_run(command))
    figures = {name: 1000 * sorted(runs)[2] for name, runs in times.items()}
    peaks = [peak_resident_of_run(commands[name]) for name in ("csv", "jsonl")]
    figures["peak rss kb"] = max(peak for peak, _ in peaks)
    figures["own rss kb"] = max(own for _, own in peaks)
    return figures


def spooler_figures():
    """P to the job accepted by a private cupsd (median, slowest and the first, which loads the
    spooler's library), beside lp's median for the same text; empty where cupsd is not
    installed."""
    if not os.access(spooler.CUPSD, os.X_OK):
        return {}
    queue = spooler.PrivateSpooler()
    try:
        queue.start()
        environment = dict(os.environ, CUPS_SERVER=queue.socket, CUPS_SERVERROOT=queue.root)
        result = subprocess.run([os.path.join(BUILD, "spooler_bench"), "capture"], check=True,
                                capture_output=True, text=True, env=environment)
        figures = {}
        for line in result.stdout.splitlines():
            name, value = line.split(" = ")
            figures[name] = float(value)
        if shutil.which("lp"):
            text = b"Image Name: IMAGE-002\r\n\r\nLibrary Name: Second library\r\n"
            times = []
            for _ in range(11):
                start = time.monotonic()
                subprocess.run(["lp", "-d", "capture", "-t", "velmar: IMAGE-002"], input=text,
                               check=True, stdout=subprocess.DEVNULL, env=environment)
                times.append((time.monotonic() - start) * 1000)
            figures["lp ms"] = sorted(times)[len(times) // 2]
        return figures
    finally:
        queue.close()


def main():
    if not shutil.which("tmux"):
        sys.exit("bench: tmux is needed for the terminal figures")
    build()
    directory = tempfile.mkdtemp(prefix="velmar-bench-")
    try:
        small = os.path.join(directory, "small.dat")
        large = os.path.join(directory, "large.dat")
        generate = os.path.join(BUILD, "generate_catalog")
        subprocess.run([generate, small, str(20 * 1024), HIT], check=True)
        subprocess.run([generate, large, str(200 * 1024 * 1024), HIT], check=True)
        navigation = navigation_figures()
        search, search_text = search_figures(large)
        large_lf = os.path.join(directory, "large-lf.dat")
        with open(large, "rb") as crlf, open(large_lf, "wb") as lf:
            subprocess.run(["tr", "-d", "\r"], stdin=crlf, stdout=lf, check=True)
        search_lf, _ = search_figures(large_lf)
        os.unlink(large_lf)
        accented = os.path.join(directory, "large-accented.dat")
        subprocess.run([generate, accented, str(200 * 1024 * 1024), HIT_ACCENTED, "accented"],
                       check=True)
        search_accented, _ = search_figures(accented, HIT_ACCENTED)
        os.unlink(accented)
        terminal_small = terminal_figures(small, idle_seconds=10)
        terminal_large = terminal_figures(large, idle_seconds=0)
        terminal_wide = terminal_figures(small, idle_seconds=0, width=200, height=60)
        terminal_short = terminal_figures(small, idle_seconds=0, height=24)
        export = export_figures(large)
        printing = spooler_figures()
        view = view_figures(directory)
    finally:
        shutil.rmtree(directory, ignore_errors=True)

    rows = []
    for name, figures in (("search to a hit near the end (200 MB), ms", search),
                          ("the same with LF line ends, ms", search_lf)):
        ratio = figures.get("ratio",
                            figures.get("velmar ms", 0) / max(figures.get("grep ms", 1e-9), 1e-9))
        rows.append((name, figures.get("velmar ms"), "grep -c -F -i", figures.get("grep ms"),
                     "ratio %.2f (goal <= 1.5)" % ratio))
    for name, figures in (("search to a hit near the end (200 MB), CPU ms", search),
                          ("the same with LF line ends, CPU ms", search_lf),
                          ("the same, accents in every record, CPU ms", search_accented)):
        rows.append((name, figures.get("velmar cpu ms"), "reference scan",
                     figures.get("floor cpu ms"),
                     "ratio %.2f (goal <= 1.1); wall %.2f / %.2f ms"
                     % (figures.get("floor cpu ratio", 0), figures.get("velmar ms", 0),
                        figures.get("floor ms", 0))))
    rows.append(("the same, accents in every record, ms", search_accented.get("velmar ms"),
                 "plain catalog", search.get("velmar ms"),
                 "ratio %.2f (goal <= 1.5)" % (search_accented.get("velmar ms", 0)
                                               / max(search.get("velmar ms", 1e-9), 1e-9))))
    for action, label in (("ListAtLast", "the list opened at the last record"),
                          ("ListPgDn", "Page Down in the list"), ("ListPgUp", "Page Up in the list")):
        small_us = navigation.get((action, "20 KB"))
        large_us = navigation.get((action, "200 MB"))
        rows.append(("%s on 200 MB, us" % label, large_us, "same on 20 KB", small_us,
                     "ratio %.2f (goal <= 1.5)" % (large_us / small_us) if small_us else ""))
    for action, label in (("GoToLast1st", "Go to the last record, counting from byte 1"),
                          ("GoToLast", "Go to the last record, counted"),
                          ("GoToMid", "Go to a record between two marks")):
        small_us = navigation.get((action, "20 KB"))
        large_us = navigation.get((action, "200 MB"))
        rows.append(("%s on 200 MB, us" % label, large_us, "same on 20 KB", small_us,
                     "ratio %.2f" % (large_us / small_us) if small_us else ""))
    rows.append(("the count of the records of 200 MB, ms", search.get("count ms"),
                 "the search's own scan", search.get("velmar ms"),
                 "ratio %.2f (goal <= 1.1)" % search.get("count search ratio", 0)))
    rows.append(("the list's filter over 200 MB, ms", search.get("filter ms"),
                 "the search's own scan", search.get("velmar ms"),
                 "ratio %.2f (goal <= 1.1)" % search.get("filter search ratio", 0)))
    rows.append(("a filter every record matches (200 MB), ms", search.get("filter every record ms"),
                 "records found", search.get("filter every record hits"),
                 "memory it adds at its peak %d KB (goal: the program < 8192)"
                 % search.get("filter every record added peak rss kb", 0)))
    for action in ("Last", "Previous", "First", "StartUp"):
        small_us = navigation.get((action, "20 KB"))
        large_us = navigation.get((action, "200 MB"))
        rows.append(("%s on 200 MB, us" % action, large_us, "same on 20 KB", small_us,
                     "ratio %.2f (goal ~1)" % (large_us / small_us) if small_us else ""))
    rows.append(("peak resident memory on 200 MB, KB", terminal_large["peak rss kb"],
                 "same on 20 KB", terminal_small["peak rss kb"],
                 "goal < 8192, flat; search bench peak %d KB"
                 % search.get("velmar peak rss kb", 0)))
    rows.append(("idle CPU over 10 s, % of a core", terminal_small["idle cpu %"], "", None,
                 "goal < 1"))
    rows.append(("idle wake-ups over 10 s, the count done", terminal_small["idle wake-ups"],
                 "bytes sent then", terminal_small["idle bytes"], "goal 0 and 0"))
    for size, figures in (("80x25", terminal_small), ("80x24", terminal_short),
                          ("200x60", terminal_wide)):
        rows.append(("bytes sent for one Next, %s window" % size, figures["next bytes"],
                     "for a full redraw", figures["redraw bytes"],
                     "ratio %.3f" % (figures["next bytes"] / figures["redraw bytes"])))
    for size, figures in (("80x25", terminal_small), ("80x24", terminal_short),
                          ("200x60", terminal_wide)):
        rows.append(("bytes sent for one step of the list's cursor, %s" % size,
                     figures["list step bytes"], "for the list's first frame",
                     figures["list bytes"],
                     "goal: the two rows that change, %d cells and their colours"
                     % (2 * max(80, figures["width"]))))
    rows.append(("bytes sent for V on a 1,000-line record", view["open bytes"],
                 "for a full redraw", view["redraw bytes"],
                 "ratio %.3f; back to the form %d bytes"
                 % (view["open bytes"] / view["redraw bytes"], view["close bytes"])))
    for label, goal in (("1000 lines", "goal ~1"), ("1000 longest lines", "a 32 KB line read")):
        rows.append(("V on a record of %s, us" % label, view["Open/" + label],
                     "one screen's record", view["Open/one screen"],
                     "ratio %.2f (%s); End %.0f us"
                     % (view["Open/" + label] / view["Open/one screen"], goal,
                        view["End/" + label])))
    for name, label in (("csv", "CSV"), ("jsonl", "JSON Lines")):
        rows.append(("export as %s (200 MB), ms" % label, export[name],
                     "iconv CP437", export["iconv"],
                     "ratio %.2f (goal <= 1.1); wc -l %.1f ms"
                     % (export[name] / export["iconv"], export["wc"])))
    rows.append(("export peak resident memory (200 MB), KB", export["peak rss kb"],
                 "its own (anon.)", export["own rss kb"], "goal < 8192, flat"))
    if printing:
        rows.append(("P to the job accepted by the spooler, ms", printing["velmar ms"],
                     "lp -d, same text", printing.get("lp ms"),
                     "slowest %.2f ms, first %.2f ms; deadline 5000"
                     % (printing["velmar slowest ms"], printing["velmar first ms"])))

    print()
    print("%-45s %12s   %-18s %12s   %s" % ("figure", "velmar", "reference", "value", "note"))
    print("-" * 110)
    for name, ours, reference, theirs, note in rows:
        print("%-45s %12s   %-18s %12s   %s" % (
            name, "-" if ours is None else "%.2f" % ours if isinstance(ours, float) else ours,
            reference, "" if theirs is None else
            "%.2f" % theirs if isinstance(theirs, float) else theirs, note))
    print()
    print(search_text.strip())


if __name__ == "__main__":
    main()
