"""A private print spooler for the printing tests, never the one the machine runs.

PrivateSpooler starts `cupsd -f` with a configuration of its own in a temporary directory: its
own ServerRoot, state, spool, cache, log and ServerBin directories, listening only on a Unix
socket there, which the program finds through CUPS_SERVER. Its queues:
  - "capture" (the default destination): a raw queue whose backend, an executable of the test,
    writes each job's bytes and title to files, so a test sees exactly what the program sent;
  - "locked": the same, but only for a user who must give a password and does not exist (the
    socket's peer credentials vouch for no one, so the password is asked for);
  - "pdf": a queue of the CUPS-PDF driver, whose PDFs land in a directory of the test. Its
    backend reads its settings from /etc/cups/cups-pdf.conf only, so where a private mount
    namespace is allowed, cupsd runs in one where that file is the test's own; elsewhere the
    queue is left out (has_pdf is False).
The daemon can be stopped, frozen (SIGSTOP), thawed and started again on the same directories.

Standard library only.
"""

import glob
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest.mock
import harness

CUPSD = harness.find_tool("cupsd") or "/usr/sbin/cupsd"
SYSTEM_SERVER_BIN = "/usr/lib/cups"
PDF_PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
PDF_CONF = "/etc/cups/cups-pdf.conf"

# The backend of the "capture" queue: job-N-PID.title, then job-N-PID.bytes once the whole job
# is in (a cupsd killed before it saved its state gives out job numbers again).
CAPTURE_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct velmar-capture "Unknown" "Job capture for tests"'
  exit 0
fi
directory=${DEVICE_URI#velmar-capture:}
name="$directory/job-$1-$$"
printf '%s' "$3" > "$name.title"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$name.part"
mv "$name.part" "$name.bytes"
"""


MESSAGE_TAIL = ".  Press any key to continue..."


def printer_message(destination, reason):
    """The status line's message for a printout to `destination` that failed for `reason`, the
    destination cut at its front behind "..." so that it ends by column 80 from column 5."""
    room = 76 - len(": " + reason + MESSAGE_TAIL)
    if len(destination) > room:
        destination = "..." + destination[len(destination) - (room - 3):]
    return destination + ": " + reason + MESSAGE_TAIL


# The user and group a printout runs as where the test needs one that files can refuse.
NOBODY = 65534


def as_nobody(directory, command):
    """`command` (the program first) run as the user nobody by setpriv, from a copy of the
    program in `directory`, which it opens to every user."""
    open_to_nobody(directory)
    program = os.path.join(directory, "velmar-as-nobody")
    shutil.copy(command[0], program)
    os.chmod(program, 0o755)
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
            program] + list(command[1:])


def open_to_nobody(directory):
    """Lets every user into `directory` and read its files, such as a session's catalog."""
    os.chmod(directory, 0o755)
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            os.chmod(path, 0o644)


def cupsd_or_skip():
    """The cupsd executable, or a skipped test (one line) where it is not installed."""
    harness.require_tools("cupsd")
    return CUPSD


class PrivateSpooler:
    def __init__(self, unshare=None):
        """`unshare` is what harness.namespace_command() found, or None: without it there is no
        "pdf" queue."""
        self.unshare = unshare
        self.directory = tempfile.mkdtemp(prefix="velmar-cupsd-")
        os.chmod(self.directory, 0o755)
        self.socket = os.path.join(self.directory, "cups.sock")
        self.captured = self._made("captured", 0o777)
        self.pdfs = self._made("pdf", 0o777)
        self.process = None
        self._configure()

    def _made(self, name, mode=0o755):
        path = os.path.join(self.directory, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        return path

    def _configure(self):
        root = self._made("root")
        self._made("root/ppd")
        state = self._made("state")
        spool = self._made("spool", 0o710)
        self._made("spool/tmp", 0o1777)
        cache = self._made("cache")
        logs = self._made("log")
        server_bin = self._made("bin")
        for part in ("daemon", "filter", "driver", "monitor", "notifier", "cgi-bin"):
            os.symlink(os.path.join(SYSTEM_SERVER_BIN, part), os.path.join(server_bin, part))
        backends = self._made("bin/backend")
        capture = os.path.join(backends, "velmar-capture")
        with open(capture, "w") as script:
            script.write(CAPTURE_BACKEND)
        os.chmod(capture, 0o700)  # 0700: cupsd runs it as root, so it may write our files
        system_pdf = os.path.join(SYSTEM_SERVER_BIN, "backend", "cups-pdf")
        self.has_pdf = bool(self.unshare) and all(
            os.path.exists(path) for path in (system_pdf, PDF_PPD, PDF_CONF))
        if self.has_pdf:
            os.symlink(system_pdf, os.path.join(backends, "cups-pdf"))
            shutil.copy(PDF_PPD, os.path.join(root, "ppd", "pdf.ppd"))
            self.pdf_conf = os.path.join(root, "cups-pdf.conf")
            with open(self.pdf_conf, "w") as conf:
                conf.write("Out %s\nAnonDirName %s\nSpool %s\nLog %s\nLabel 0\n"
                           % (self.pdfs, self.pdfs, self._made("pdf-spool", 0o1777), logs))

        with open(os.path.join(root, "cupsd.conf"), "w") as conf:
            conf.write(
                "Listen %s\n"
                "LogLevel info\n"
                "Browsing No\n"
                "WebInterface No\n"
                "MaxLogSize 0\n"
                "MultipleOperationTimeout 5\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Location /printers/locked>\n  AuthType Basic\n  Require user velmar-nobody\n"
                "  Order allow,deny\n  Allow all\n</Location>\n"
                % self.socket)
        with open(os.path.join(root, "cups-files.conf"), "w") as conf:
            conf.write(
                "ServerRoot {root}\nStateDir {state}\nRequestRoot {spool}\nTempDir {spool}/tmp\n"
                "CacheDir {cache}\nServerBin {bin}\nDataDir /usr/share/cups\n"
                "ErrorLog {logs}/error_log\nAccessLog {logs}/access_log\n"
                "PageLog {logs}/page_log\nPrintcap {state}/printcap\n"
                "FileDevice Yes\nSystemGroup root\nPeerCred off\n".format(
                    root=root, state=state, spool=spool, cache=cache, bin=server_bin,
                    logs=logs))
        printers = ("<DefaultPrinter capture>\nInfo Job capture\n"
                    "DeviceURI velmar-capture:%s\nState Idle\nAccepting Yes\nShared No\n"
                    "</DefaultPrinter>\n"
                    "<Printer locked>\nInfo Wants a password\n"
                    "DeviceURI velmar-capture:%s\nState Idle\nAccepting Yes\nShared No\n"
                    "</Printer>\n" % (self.captured, self.captured))
        if self.has_pdf:
            printers += ("<Printer pdf>\nInfo PDF\nDeviceURI cups-pdf:/\nState Idle\n"
                         "Accepting Yes\nShared No\n</Printer>\n")
        with open(os.path.join(root, "printers.conf"), "w") as conf:
            conf.write(printers)
        self.root = root

    # --- the daemon ------------------------------------------------------------------------

    def start(self, timeout=20.0):
        """Starts cupsd and waits until it answers on its socket."""
        root = self.root
        command = [CUPSD, "-f", "-c", os.path.join(root, "cupsd.conf"),
                   "-s", os.path.join(root, "cups-files.conf")]
        if self.has_pdf:
            # unshare and sh both exec, so the process is cupsd itself.
            command = list(self.unshare) + [
                "sh", "-c", 'mount --make-rprivate / && mount --bind "$0" "$1" && shift && exec "$@"',
                self.pdf_conf, PDF_CONF] + command
        self.process = subprocess.Popen(
            command,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env={"PATH": os.environ.get("PATH", "/usr/sbin:/usr/bin:/sbin:/bin"),
                 "CUPS_SERVERROOT": root})
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("cupsd ended at start; see %s" % self.log())
            if self.answers():
                return
            time.sleep(0.05)
        raise RuntimeError("cupsd did not answer on %s" % self.socket)

    def answers(self):
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        probe.settimeout(1.0)
        try:
            probe.connect(self.socket)
            probe.sendall(b"GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
            return probe.recv(16).startswith(b"HTTP/1.1")
        except OSError:
            return False
        finally:
            probe.close()

    def stop(self):
        """Ends cupsd (thawing it first if frozen) and waits for it."""
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def kill(self):
        self.process.kill()
        self.process.wait()
        self.process = None

    def freeze(self):
        self.process.send_signal(signal.SIGSTOP)

    def thaw(self):
        self.process.send_signal(signal.SIGCONT)

    def close(self):
        self.stop()
        shutil.rmtree(self.directory, ignore_errors=True)

    def log(self):
        try:
            with open(os.path.join(self.directory, "log", "error_log"), errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    # --- what the queues made --------------------------------------------------------------

    def jobs(self):
        """(title, bytes) of every job the capture queue has written, in the order written."""
        found = []
        paths = glob.glob(os.path.join(self.captured, "job-*.bytes"))
        for path in sorted(paths, key=lambda p: os.stat(p).st_mtime_ns):
            with open(path, "rb") as data, open(path[:-6] + ".title", "rb") as title:
                found.append((title.read().decode("utf-8", errors="replace"), data.read()))
        return found

    def pdf_files(self):
        return sorted(glob.glob(os.path.join(self.pdfs, "**", "*.pdf"), recursive=True))


def use_spooler(test, socket_path, root=None):
    """Until `test` ends, the programs it starts find the spooler at `socket_path` through
    CUPS_SERVER and, with `root`, read lpoptions from there only; no default destination is
    named in the environment. The environment is put back as it was afterwards."""
    environment = unittest.mock.patch.dict(os.environ)
    environment.start()
    test.addCleanup(environment.stop)
    os.environ["CUPS_SERVER"] = socket_path
    if root is not None:
        os.environ["CUPS_SERVERROOT"] = root
    for name in ("PRINTER", "LPDEST"):
        os.environ.pop(name, None)


def started_spooler(test, unshare=None):
    """A PrivateSpooler, started, stopped and removed when `test` ends, and the one the programs
    `test` starts print through (use_spooler)."""
    cupsd_or_skip()
    spooler = PrivateSpooler(unshare)
    test.addCleanup(spooler.close)
    spooler.start()
    use_spooler(test, spooler.socket, spooler.root)
    return spooler
