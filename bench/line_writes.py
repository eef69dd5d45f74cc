#!/usr/bin/python3
"""line_writes: how many write calls the door makes to reach its selection prompt.

Runs the real door (BIN_DIR/rellavox) under `strace -f` in a temporary node directory,
once on a pseudo-terminal (the tty backend; the far end reads everything) and once on
the RFC 2217 modem stand-in of the tests, until the caller has the selection prompt; then
the far end hangs up and the run ends. Counts every write-family call, those to the line,
and those of one byte to the line. Give several BIN_DIRs to compare builds side by side.

  bench/line_writes.py build/bin [OTHER_BIN_DIR ...]
"""
import os
import re
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "real"))
from door_run import StandIn, config_record, drop_file, user_record, wait_for, write_files  # noqa

PROMPT = b"Q to Quit"
CALL = re.compile(r"^\d+\s+(write|writev|sendto|sendmsg|pwrite64)\((\d+)<([^>]*)>.*\)\s+=\s+(-?\d+)")


def node_files(d):
    caller = user_record("Ada Caller", "Springfield", "555-123-4567", "555-123-4567",
                         attributes=0x08, security=10)
    write_files(d, {
        "RELLAVOX.CFG": config_record(port=1, log_file=os.path.join(d, "door.log")),
        "EXITINFO.BBS": drop_file(caller),
        "USERS.BBS": b"",
        "LOCAL.LST": b"555\r\n123\r\n",
    })


def traced(bin_dir, d, com1):
    trace = os.path.join(d, "trace")
    env = dict(os.environ, RELLAVOX_COM1=com1, TERM="dumb")
    door = subprocess.Popen(
        ["strace", "-f", "-y", "-qq", "-e", "trace=write,writev,sendto,sendmsg,pwrite64",
         "-o", trace, os.path.join(bin_dir, "rellavox")],
        cwd=d, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    return door, trace


def count(trace, is_line):
    total = line = one = 0
    for text in open(trace, encoding="latin-1"):
        m = CALL.match(text)
        if not m:
            continue
        total += 1
        if is_line(m.group(3)):
            line += 1
            one += m.group(4) == "1"
    return total, line, one


def over_pty(bin_dir):
    with tempfile.TemporaryDirectory() as d:
        node_files(d)
        master, slave = os.openpty()
        path = os.ttyname(slave)
        door, trace = traced(bin_dir, d, path)
        seen = b""
        until = time.monotonic() + 20
        while PROMPT not in seen and time.monotonic() < until and door.poll() is None:
            if select.select([master], [], [], 0.05)[0]:
                seen += os.read(master, 4096)
        ok = PROMPT in seen
        time.sleep(0.2)
        os.close(master)  # the far end hangs up: carrier lost
        os.close(slave)
        door.wait(timeout=20)
        return ok, count(trace, lambda p: p.startswith("/dev/pts/"))


def over_rfc2217(bin_dir):
    with tempfile.TemporaryDirectory() as d:
        node_files(d)
        modem = StandIn(d, "--mode", "caller")
        try:
            door, trace = traced(bin_dir, d, "rfc2217://127.0.0.1:%d" % modem.port)
            ok = wait_for(lambda: PROMPT in modem.received() or door.poll() is not None, 20)
            ok = ok and PROMPT in modem.received()
            time.sleep(0.2)
            modem.control("carrier 0")
            door.wait(timeout=20)
        finally:
            modem.stop()
        return ok, count(trace, lambda p: p.startswith(("socket:", "TCP")))


def main():
    print("| build | line | reached the prompt | write calls | to the line | one byte to the line |")
    print("|---|---|---|---:|---:|---:|")
    for bin_dir in sys.argv[1:] or ["build/bin"]:
        bin_dir = os.path.abspath(bin_dir)
        for name, run in (("tty (pty)", over_pty), ("RFC 2217", over_rfc2217)):
            ok, (total, line, one) = run(bin_dir)
            print("| %s | %s | %s | %d | %d | %d |" %
                  (os.path.relpath(bin_dir), name, "yes" if ok else "NO", total, line, one))


if __name__ == "__main__":
    main()
