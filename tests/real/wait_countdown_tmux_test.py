#!/usr/bin/python3
"""The long waits' countdown in a real terminal: the door (rellavox_time_lapse, ten times
faster) in tmux, 80 x 25, calls back the RFC 2217 stand-in's caller. While it hangs up and
waits 35 s before dialing, the output window's last row counts the seconds down in place;
when each wait ends the countdown is gone. Nothing of it reaches the caller or the log.
Every wait is for what the test expects to see, and bounded.

    wait_countdown_tmux_test.py BIN_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_run import StandIn, callback_node, check, failures, read_if_there  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))


def tmux(sock, *args):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null"] + list(args), check=False,
                          capture_output=True, text=True, timeout=10)


def main():
    if shutil.which("tmux") is None:
        print("tmux is not installed (scripts/install-deps)")
        return
    d = tempfile.mkdtemp(prefix="rellavox-countdown-")
    sock = "rellavox-countdown-%d" % os.getpid()
    modem = None
    try:
        callback_node(d, "door.log", attributes=0x08)
        modem = StandIn(d, "--mode", "callback", timeout=40)
        status = os.path.join(d, "status")
        cmd = ("RELLAVOX_COM1=rfc2217://127.0.0.1:%d RELLAVOX_TIME_LAPSE=10 %s/rellavox_time_lapse;"
               " echo $? > %s; sleep 30" % (modem.port, BIN, status))
        tmux(sock, "new-session", "-d", "-x", "80", "-y", "25", "-c", d, "-s", "t",
             "env TERM=xterm-256color LANG=C.UTF-8 sh -c '%s'" % cmd)
        last_rows = []  # the output window's last row, each time it changed
        until = time.monotonic() + 40
        while time.monotonic() < until and not (os.path.exists(status) and open(status).read()):
            rows = tmux(sock, "capture-pane", "-p", "-t", "t").stdout.split("\n")
            if len(rows) > 22 and (not last_rows or last_rows[-1] != rows[22]):
                last_rows.append(rows[22])
            time.sleep(0.03)
        check(os.path.exists(status) and open(status).read().strip() == "0", "the door ended")
        seconds = [int(m.group(1)) for r in last_rows
                   for m in [re.search(r"Dialing back in: (\d+) s", r)] if m]
        print("countdown seen: %r" % seconds)
        check(len(seconds) >= 3, "the 35 s wait is counted down on the last row")
        check(seconds == sorted(seconds, reverse=True) and seconds and seconds[0] <= 35,
              "the seconds count down: %r" % seconds)
        check(any("Hanging up, DTR off: " in r for r in last_rows),
              "the hang-up's wait is shown too")
        i = max(i for i, r in enumerate(last_rows) if "Dialing back in" in r)
        check(any("Dialing back in" not in r for r in last_rows[i + 1:]),
              "the countdown is erased when the wait ends")
        pane = tmux(sock, "capture-pane", "-p", "-t", "t").stdout
        check("Dialing back in" not in pane and "Hanging up, " not in pane,
              "nothing of it stays on the last screen")
        heard = read_if_there(modem.record)
        check(b"Dialing back in" not in heard and b"Hanging up" not in heard,
              "nothing of it reached the caller")
        log = open(os.path.join(d, "door.log"), "rb").read()
        check(b"Validation successful, access upgraded." in log and b"Dialing" not in log,
              "the log holds the run's lines only: %r" % log)
    finally:
        tmux(sock, "kill-server")
        if modem:
            modem.stop()
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
