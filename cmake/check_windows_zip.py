#!/usr/bin/env python3
"""check_windows_zip.py ZIP VERSION: checks the Windows zip that make windows-zip packs.

Its files, each under one folder named after the zip: velmar.exe, VELMAR.DAT, README.txt,
velmar.txt and LICENSE.txt, the text files with CR LF line ends only; and velmar.exe's
resources as the cross binutils' windres reads them back: the version VERSION in the version
resource, the icon, and the manifest with UTF-8 as the code page and long paths. Prints one line
per fault and exits with status 1 when there is any.
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

TEXT_FILES = ("README.txt", "velmar.txt", "LICENSE.txt")
FILES = ("velmar.exe", "VELMAR.DAT") + TEXT_FILES
WINDRES = "x86_64-w64-mingw32-windres"


def resource_faults(program, version):
    """What is wrong with the resources of the executable at `program`."""
    result = subprocess.run([WINDRES, "-i", program, "-O", "rc"], capture_output=True,
                            text=True, errors="replace")
    if result.returncode != 0:
        return ["%s cannot read velmar.exe's resources: %s" % (WINDRES, result.stderr.strip())]
    rc = result.stdout
    quad = ", ".join((version.split(".") + ["0"] * 4)[:4])
    manifest = "".join(re.findall(r'^\s*"(.*)"$', rc.split("RT_MANIFEST", 1)[-1], re.M))
    manifest = manifest.replace('""', '"')
    wanted = [
        ("FILEVERSION " + quad, "the version resource's file version " + quad),
        ('VALUE "FileVersion", "%s"' % version, "the file version text " + version),
        ('VALUE "ProductVersion", "%s"' % version, "the product version text " + version),
        ("RT_GROUP_ICON", "the icon"),
    ]
    faults = ["velmar.exe lacks %s" % what for text, what in wanted if text not in rc]
    for text, what in [(">UTF-8</activeCodePage>", "UTF-8 as its code page"),
                       (">true</longPathAware>", "long paths")]:
        if text not in manifest:
            faults.append("velmar.exe's manifest does not ask for " + what)
    return faults


def main():
    zip_path, version = sys.argv[1], sys.argv[2]
    folder = os.path.basename(zip_path)[:-len(".zip")]
    faults = []
    with zipfile.ZipFile(zip_path) as archive, tempfile.TemporaryDirectory() as directory:
        names = sorted(name for name in archive.namelist() if not name.endswith("/"))
        expected = sorted(folder + "/" + name for name in FILES)
        if names != expected:
            faults.append("the zip holds %s, not %s" % (names, expected))
        for name in TEXT_FILES:
            try:
                text = archive.read(folder + "/" + name)
            except KeyError:
                continue
            if not text or text.count(b"\n") != text.count(b"\r\n") or not text.endswith(b"\r\n"):
                faults.append("%s does not have CR LF line ends only" % name)
        try:
            archive.extract(folder + "/velmar.exe", directory)
            faults += resource_faults(os.path.join(directory, folder, "velmar.exe"), version)
        except KeyError:
            pass
    for fault in faults:
        print("windows-zip: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
