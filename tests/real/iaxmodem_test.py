#!/usr/bin/python3
"""The door's modem exchange against a modem nobody here wrote: Debian's iaxmodem (spandsp's
AT command interpreter behind a pty), several instances in a network namespace of their
own (iaxmodem binds UDP on every address), started and stopped by their process ids.
The check names the instance as its pty's far end, not as a process holding the port.

A modem in its factory state (every line echoed, the one with E0 too) answers OK to each of
the README's modem strings under rellavox --check --modem; an ERROR behind the echo is
named; the door's dial step (build/bin/dial_probe) to a second instance that never answers
ends with NO ANSWER, read as no carrier, while the second instance's pty shows RING.
Skipped (status 77) with the reason where iaxmodem is not installed or no network
namespace can be had. Every wait is bounded.

    iaxmodem_test.py BIN_DIR
"""
import fcntl
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import door_run  # noqa: E402
from door_run import check, failures  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
SKIP = 77
README_STRINGS = ["AT&FE0V1X4&C1&D2", "AT&M0", "ATM0H1", "ATH0"]


def loopback_up():
    """The namespace's loopback up (SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP), without ip(8)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        req = struct.pack("16sH", b"lo", 0)
        flags = struct.unpack("16sH", fcntl.ioctl(s, 0x8913, req)[:18])[1]
        fcntl.ioctl(s, 0x8914, struct.pack("16sH", b"lo", flags | 1))
    finally:
        s.close()


class IaxModem:
    """One iaxmodem instance: its configuration in the test's folder, reached from
    /etc/iaxmodem by a relative path that climbs out; its pty at `device`."""

    def __init__(self, work, name, port, peer_port):
        self.device = os.path.join(work, "tty" + name)
        self.config = os.path.join(work, name + ".cfg")
        with open(self.config, "w") as f:
            f.write("device\t\t%s\nowner\t\troot:root\nmode\t\t660\nport\t\t%d\nrefresh\t\t0\n"
                    "server\t\t127.0.0.1:%d\npeername\t%s\nsecret\t\tx\ncidname\t\t%s\n"
                    "cidnumber\t555000%d\ncodec\t\tslinear\n"
                    % (self.device, port, peer_port, name, name, port % 10))
        self.log = open(os.path.join(work, name + ".log"), "w")
        self.proc = subprocess.Popen(["iaxmodem", "../.." + self.config], stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT)

    def ready(self):
        return os.path.exists(self.device)

    def stop(self):
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)  # by its own pid
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait(timeout=10)
        self.log.close()


def make_node(work, init):
    d = tempfile.mkdtemp(dir=work)
    user = door_run.user_record("Sysop", "Urbana, IL", "217-555-0001", "")
    door_run.write_files(d, {
        "RELLAVOX.CFG": door_run.config_record(
            val_flags=("X???????",), port=1, val_sec=50, init=init, special=README_STRINGS[1],
            off=README_STRINGS[2], hang=README_STRINGS[3], dial="ATDT", log_file="door.log"),
        "USERS.BBS": user, "LOCAL.LST": b"217\r\n555\r\n"})
    return d


def run_check(device, init):
    d = make_node(WORK, init)
    env = dict(os.environ, RELLAVOX_COM1=device)
    p = subprocess.run([os.path.join(BIN, "rellavox"), "--check", "--modem"], cwd=d, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=150)
    print(p.stdout)
    return p.returncode, p.stdout.splitlines()


def inside():
    loopback_up()
    modems = {}
    try:
        # A dials B; C stays in its factory state for the refused line.
        modems["A"] = IaxModem(WORK, "A", 4570, 4571)
        modems["B"] = IaxModem(WORK, "B", 4571, 4570)
        modems["C"] = IaxModem(WORK, "C", 4572, 4570)
        if not door_run.wait_for(lambda: all(m.ready() for m in modems.values()), 15):
            check(False, "the iaxmodem instances made their ptys")
            return
        a, b, c = modems["A"], modems["B"], modems["C"]

        code, lines = run_check(a.device, README_STRINGS[0])
        check(lines.count("modem:   answer OK") == 4,
              "a factory-state modem answers OK to each of the README's strings")
        check("note: modem: every string was answered OK; no dial string was sent" in lines,
              "... and the check says so")
        check(not any(l.startswith("problem: modem:") or l.startswith("warning: modem:")
                      for l in lines), "... with no modem problem or warning")
        check("modem: a run judges the carrier by the modem's result codes (--carrier auto)"
              in lines, "a pty's carrier comes from the result codes")
        check(any(l.endswith(": COM Port 1: %s is a pseudo-terminal served by process %d "
                             "(iaxmodem), the program at its far end that the door talks to as "
                             "its modem" % (a.device, a.proc.pid)) for l in lines) and
              not any("held open" in l for l in lines),
              "iaxmodem, which holds the pty's slave beside its master, is its far end, not a "
              "process on the port")

        code, lines = run_check(c.device, "AT&FE0V1X9&C1&D2")
        check(code == 1, "an ERROR behind the echo: status 1 (got %d)" % code)
        check(any(l.startswith('problem: modem: Initialization String "AT&FE0V1X9&C1&D2" was '
                               "answered ERROR four times") for l in lines),
              "... named as refused")

        ring_side = os.open(b.device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(ring_side)
        env = dict(os.environ, RELLAVOX_COM1=a.device)
        p = subprocess.run([os.path.join(BIN, "dial_probe"), "ATDT5551234", "120"], env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=150)
        print(p.stdout + p.stderr)
        rang = b""
        while select.select([ring_side], [], [], 0.5)[0]:
            try:
                chunk = os.read(ring_side, 4096)
            except BlockingIOError:
                break
            if not chunk:
                break
            rang += chunk
        os.close(ring_side)
        out = p.stdout.splitlines()
        check("CARRIER FROM results" in out, "the dial is judged by the result codes")
        check("ANSWER \\r\\nNO ANSWER\\r" in out or "ANSWER \\nNO ANSWER\\r" in out,
              "a dial nobody answers ends with NO ANSWER: %r" % out)
        check("CONNECTED 0" in out, "... read as no carrier")
        check("FAILURE NO ANSWER" in out, "... which the history and the local screen name")
        check(b"RING" in rang, "the second instance sees RING: %r" % rang[:60])
    finally:
        for m in modems.values():
            m.stop()


def main():
    if "--inside" in sys.argv:
        inside()
        return 1 if failures else 0
    if not shutil.which("iaxmodem"):
        print("SKIP: iaxmodem is not installed (scripts/install-deps installs it)")
        return SKIP
    try:
        ok = shutil.which("unshare") and subprocess.run(
            ["unshare", "-n", "true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        ok = False
    if not ok:
        print("SKIP: no network namespace of its own (unshare -n refused here): iaxmodem binds "
              "UDP on every address, so the test runs it only in a namespace of its own")
        return SKIP
    return subprocess.run(["unshare", "-n", sys.executable, os.path.abspath(__file__), BIN,
                           "--inside"], timeout=170).returncode


if __name__ == "__main__":
    WORK = tempfile.mkdtemp(prefix="rellavox-iaxmodem-")
    try:
        status = main()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    if status == 0 and not failures:
        print("PASS")
    sys.exit(status)
