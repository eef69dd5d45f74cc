#!/usr/bin/python3
"""rellavox --check --modem, the real program against a modem on a real device: the
project's emulated Hayes modem behind a pty (build/bin/rellavox-modem, the program sysops
get), and the RFC 2217 test server with its modem stand-in (modem_standin.py).

All strings answered OK; one string answered ERROR four times; a silent modem (through the
door's 60 s wait, in the ten-times-faster test build rellavox_time_lapse); a modem in its
factory state (every line echoed, the one with E0 too) answering OK behind the echo, and
ERROR behind it; numeric result codes (V0); carrier present (nothing sent, the test said to
be skipped); a two-line run's dial line (--dial), named as itself. In every case: no dial
string, no DTR switch, the node's files untouched. A line that goes away during a command (a
server that closes or resets the connection, a pty whose far end closes) is named and the
check ends with status 1; SIGINT, SIGTERM or SIGHUP in the wait for a silent modem end it
with 128 + the signal's number and the port's settings back as they were. Every run is
bounded.

    modem_check_test.py BIN_DIR
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_run  # noqa: E402
from door_run import check, failures  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
STRINGS = ["ATE0V1X4&C1&D2", "AT&M0", "ATM0H1", "ATH0"]


def make_node(work, init=STRINGS[0]):
    d = tempfile.mkdtemp(dir=work)
    user = door_run.user_record("Sysop", "Urbana, IL", "217-555-0001", "")
    door_run.write_files(d, {
        "RELLAVOX.CFG": door_run.config_record(
            val_flags=("X???????",), port=1, val_sec=50, init=init, special=STRINGS[1],
            off=STRINGS[2], hang=STRINGS[3], dial="ATDT", log_file="door.log"),
        "USERS.BBS": user, "LOCAL.LST": b"217\r\n555\r\n"})
    return d


def listing(d):
    return {n: open(os.path.join(d, n), "rb").read() for n in os.listdir(d)}


def run_check(d, device, program="rellavox", dial=False):
    """With dial, the device is a two-line run's dial line (--dial) instead of COM1."""
    env = dict(os.environ, RELLAVOX_TIME_LAPSE="20")
    args = [os.path.join(BIN, program), "--check", "--modem"]
    if dial:
        args += ["--dial", device]
    else:
        env["RELLAVOX_COM1"] = device
    p = subprocess.run(args, cwd=d, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, timeout=40)
    return p.returncode, p.stdout.splitlines()


def with_pty_modem(work, args, init=STRINGS[0], program="rellavox", dial=False):
    record = os.path.join(work, "received-%d" % len(os.listdir(work)))
    modem = subprocess.Popen([os.path.join(BIN, "rellavox-modem"), "--record", record,
                              "--timeout", "30"] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True)
    try:
        device = modem.stdout.readline().strip()
        d = make_node(work, init)
        before = listing(d)
        code, lines = run_check(d, device, program, dial)
    finally:
        modem.stdin.close()  # the modem ends and writes what it received
        modem.wait(timeout=10)
    received = open(record).read().splitlines() if os.path.exists(record) else []
    print("\n".join(lines))
    check(listing(d) == before, "%s: no file of the node changed or was added" % args)
    check(not any(l.upper().startswith("ATD") for l in received),
          "%s: no dial string reached the modem" % args)
    return code, lines, received


class PtyFarEnd:
    """A pty whose far end this process plays: it reads what the check sends and, in
    "close" mode, closes the master at the first CR (the line goes away during a command);
    in "silent" mode it never answers. The slave stays open here, so its settings can be
    read after the check has closed it."""

    def __init__(self, mode):
        self.master, self.slave = os.openpty()
        self.device = os.ttyname(self.slave)
        self.settings = termios.tcgetattr(self.slave)
        self.received = b""
        self.mode = mode
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.done.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            try:
                self.received += os.read(self.master, 1024)
            except OSError:
                continue
            if self.mode == "close" and b"\r" in self.received:
                os.close(self.master)
                self.master = None
                return

    def stop(self):
        self.done.set()
        self.thread.join(timeout=5)
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)


def settings_without_hupcl(attrs):
    """The port's settings as the door puts them back: hang-up on close is never restored."""
    attrs = list(attrs)
    attrs[2] &= ~termios.HUPCL
    return attrs[:6]


def read_until(proc, wanted, seconds):
    """Lines of proc's stdout up to the one starting with wanted (or the end, or the time)."""
    lines, deadline = [], time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 0.5)
        if not ready:
            continue
        line = proc.stdout.readline()
        if not line:
            break
        lines.append(line.rstrip("\n"))
        if line.startswith(wanted):
            break
    return lines


def lost_line_cases(work):
    gone = "went away during the %s: its far end closed"
    for how in ("close", "reset"):
        stand_in = door_run.StandIn(tempfile.mkdtemp(dir=work), "--carrier", "0", "--drop-at",
                                    "2", "--drop-how", how, timeout=20)
        try:
            d = make_node(work)
            env = dict(os.environ, RELLAVOX_COM1="rfc2217://127.0.0.1:%d" % stand_in.port)
            p = subprocess.run([os.path.join(BIN, "rellavox"), "--check", "--modem"], cwd=d,
                               env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=40)
        finally:
            stand_in.stop()
        lines = p.stdout.splitlines()
        print("\n".join(lines))
        check(p.returncode == 1, "a server that %ss the connection during a command: status 1, "
              "not an abort (got %d; %r)" % (how, p.returncode, p.stderr[-300:]))
        check(any(l.startswith("problem: modem: COM Port 1 " + gone % ("2400 Baud String \"%s\""
                                                                      % STRINGS[1]))
                  for l in lines), "... the lost line is named with the string it was sent")
        check("terminate called" not in p.stderr, "... and nothing aborted: %r" % p.stderr[-300:])
        check(lines and lines[-1].endswith(": a run would not go through"), "... the summary last")

    far = PtyFarEnd("close")
    try:
        d = make_node(work)
        code, lines = run_check(d, far.device)
    finally:
        far.stop()
    print("\n".join(lines))
    check(code == 1, "a pty whose far end closes during a command: status 1 (got %d)" % code)
    check(any(l.startswith("problem: modem: COM Port 1 " + gone % ("Initialization String "
                                                                  "\"%s\"" % STRINGS[0]))
              for l in lines), "... the lost line is named")


def stop_signal_cases(work):
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        far = PtyFarEnd("silent")
        d = make_node(work)
        env = dict(os.environ, RELLAVOX_COM1=far.device)
        proc = subprocess.Popen([os.path.join(BIN, "rellavox"), "--check", "--modem"], cwd=d,
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            lines = read_until(proc, "modem: Initialization String: sent", 20)
            raw = termios.tcgetattr(far.slave)
            check(raw[3] & termios.ICANON == 0, "%s: the check has the port raw while it waits"
                  % sig.name)
            proc.send_signal(sig)  # by its own pid
            out, err = proc.communicate(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            after = termios.tcgetattr(far.slave)
            far.stop()
        lines += out.splitlines()
        print("\n".join(lines))
        check(proc.returncode == 128 + sig, "%s in the 60 s wait: status %d (got %d; %r)"
              % (sig.name, 128 + sig, proc.returncode, err[-300:]))
        check(settings_without_hupcl(after) == settings_without_hupcl(far.settings),
              "... the port's settings are back as they were (ICANON %s, ECHO %s)"
              % (bool(after[3] & termios.ICANON), bool(after[3] & termios.ECHO)))
        check(lines and lines[-1].endswith(": stopped by %s before the modem check ended"
                                           % sig.name), "... and the last line says so")


def main():
    work = tempfile.mkdtemp(prefix="rellavox-modem-check-")
    try:
        code, lines, received = with_pty_modem(work, ["--no-echo"])
        check(code == 0, "all strings answered OK: status 0 (got %d)" % code)
        check(received == STRINGS, "the modem received the four strings: %r" % received)
        for s in STRINGS:
            check("modem: %s: sent %s" % ({STRINGS[0]: "Initialization String",
                                           STRINGS[1]: "2400 Baud String",
                                           STRINGS[2]: "Off Hook String",
                                           STRINGS[3]: "Hangup String"}[s], s) in lines,
                  "each command is shown: " + s)
        check(lines.count("modem:   answer OK") == 4, "each answer is shown")
        check("note: modem: every string was answered OK; no dial string was sent" in lines,
              "the check says so")

        code, lines, received = with_pty_modem(work, ["--no-echo", "--error", "4"])
        check(code == 1, "one string answered ERROR: status 1 (got %d)" % code)
        check(any(l.startswith("problem: modem: Initialization String \"%s\" was answered ERROR "
                               "four times" % STRINGS[0]) for l in lines),
              "the string is named with its ERROR")
        check(received == [STRINGS[0]] * 4 + STRINGS[1:], "resent four times, then the rest")

        code, lines, received = with_pty_modem(work, ["--no-echo", "--silent"],
                                               program="rellavox_time_lapse")
        check(code == 1, "a silent modem: status 1 (got %d)" % code)
        check(any(l.startswith("problem: modem: Initialization String \"%s\" got no answer "
                               "within 60 s" % STRINGS[0]) for l in lines),
              "a silent modem is named as giving no answer")
        check(received == [STRINGS[0]], "nothing more is sent after no answer: %r" % received)

        # A two-line run's dial line: tried under its own name, not as COM Port 1.
        code, lines, received = with_pty_modem(work, ["--answer", "--no-echo"], dial=True)
        check(received == STRINGS, "the dial line's modem received the four strings: %r"
              % received)
        check(any(l.startswith("modem: The dial line /dev/") and
                  l.endswith(" opened (the line cannot report carrier)") for l in lines),
              "the dial line is named as itself")
        check(not any(l.startswith("modem: COM Port") for l in lines),
              "... and never as COM Port 1")

        factory = "AT&FE0V1X4&C1&D2"
        code, lines, received = with_pty_modem(work, [], init=factory)
        check(code == 0, "a factory-state modem: status 0 (got %d)" % code)
        check(lines.count("modem:   answer OK") == 4, "the answer behind each echo is read")
        check("modem: a run judges the carrier by the modem's result codes (--carrier auto)"
              in lines, "a pty's carrier comes from the result codes")

        code, lines, received = with_pty_modem(work, [], init="AT&FE0V1X9&C1&D2")
        check(code == 1, "ERROR behind the echo: status 1 (got %d)" % code)
        check(any(l.startswith('problem: modem: Initialization String "AT&FE0V1X9&C1&D2" was '
                               "answered ERROR four times") for l in lines),
              "an ERROR behind the echo is named")

        code, lines, received = with_pty_modem(work, ["--numeric", "--no-echo"], init="ATX4")
        check(code == 0, "numeric results: status 0 (got %d)" % code)
        # A pty's carrier comes from the results, and a lost call only from a verbose one.
        check(any(l.startswith("warning: modem: the modem answers with numeric result codes "
                               "(V0): the door reads them") for l in lines),
              "numeric results are read and said")

        for carrier in (0, 1):
            # A directory of its own: the stand-in appends to its log.
            stand_in = door_run.StandIn(tempfile.mkdtemp(dir=work), "--carrier", str(carrier),
                                        timeout=20)
            try:
                d = make_node(work)
                code, lines = run_check(d, "rfc2217://127.0.0.1:%d" % stand_in.port)
            finally:
                stand_in.stop()
            log = stand_in.log()
            print("\n".join(lines))
            at = [l[3:] for l in log if l.startswith("at ")]
            check(not any(l.startswith("dtr") for l in log),
                  "RFC 2217, carrier %d: DTR never switched" % carrier)
            check(not any(a.upper().startswith("ATD") for a in at),
                  "RFC 2217, carrier %d: nothing dialed" % carrier)
            if carrier == 0:
                check(code == 0 and at == STRINGS,
                      "RFC 2217 server, no carrier: every string answered OK (%d, %r)"
                      % (code, at))
            else:
                check(code == 0 and not any(l.startswith("rx ") for l in log),
                      "RFC 2217 server, carrier present: skipped, nothing sent, status 0 (%d)"
                      % code)
                check(any(l.startswith("warning: modem: COM Port 1: carrier is present, so a "
                                       "caller may be on line: the modem test was skipped")
                          for l in lines), "... said to be skipped, as a warning")
        lost_line_cases(work)
        stop_signal_cases(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
