#!/usr/bin/env python3
"""Checks that no source file includes a part of the program above its own.

The layers, top to bottom: main.cpp; catalog/ (its actions); printing/; screens/; catalog/'s
reading layer (the record, its rules and reader, where records begin); platform/'s parts; the
seam; text. Each row names what a file may include of the program; the system's own headers
are checked apart (.ci/run)."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
READING = {"catalog/records.h", "catalog/record_starts.h", "catalog/record_count.h",
           "catalog/search_scan.h", "catalog/record_filter.h"}
PLATFORM_PARTS = ("platform/console/", "platform/data_file/", "platform/printer/")
SEAM = re.compile(r"^platform/[a-z_]+\.h$")  # the headers at platform/'s root


def allowed(source, header):
    """Whether `source` (a path from the root) may include `header`."""
    folder = source.rsplit("/", 1)[0] + "/" if "/" in source else ""
    if source.startswith("platform/text/"):
        return header.startswith("platform/text/")
    if source.startswith("platform/console/console.") and header == "platform/console/terminal.h":
        return False  # the cell model knows no terminal: the terminal sets its speaker
    if header.startswith(folder) and folder not in ("", "catalog/"):
        return True  # within its own folder, but catalog/'s reading layer is checked below
    if header.startswith("platform/text/"):
        return True
    if SEAM.match(header):
        # system.h is the seam to the system's folder: nothing above platform/ calls it.
        return source.startswith("platform/") or header != "platform/system.h"
    if source.startswith(("platform/posix/", "platform/windows/")):
        return header.startswith(PLATFORM_PARTS)  # the parts' headers they implement
    if source.startswith("platform/"):
        # The seam's headers may name the console's input events; a part includes no other part.
        return SEAM.match(source) is not None and header == "platform/console/keys.h"
    if header.startswith(PLATFORM_PARTS):
        return True  # everything above platform/ may use its parts
    if source in READING or source.rsplit(".", 1)[0] + ".h" in READING:
        return header in READING
    if source.startswith("screens/"):
        return header in READING or header.startswith("screens/")
    if source.startswith("printing/"):
        return header in READING or header.startswith(("screens/", "printing/"))
    if source.startswith("catalog/"):
        return not header.startswith("platform/posix/") and not header.startswith(
            "platform/windows/")
    return source == "main.cpp"


def main():
    failures = []
    for path in sorted(ROOT.glob("**/*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        source = path.relative_to(ROOT).as_posix()
        if source.split("/")[0] not in ("catalog", "screens", "printing", "platform") and \
                source != "main.cpp":
            continue  # tests, benchmarks and fuzz targets reach everywhere
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
            if match and not allowed(source, match.group(1)):
                failures.append(f"{source}:{number}: includes {match.group(1)}, above it")
    for failure in failures:
        print("velmar: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
