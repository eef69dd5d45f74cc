#!/usr/bin/python3
"""Eight processes appending to one activity log at once, through the door's own routine.

build/bin/log_appender (the door's write_log_entry, as eight door nodes sharing a log would use
it) runs eight times in parallel, 10,000 entries each, onto a log that already holds a
line. The log must then hold that line and every entry exactly once, each whole on its own
line in DOS form (CR LF), each writer's entries in the order written, and the empty line
behind every entry that ends in a line feed right after it: no torn, lost or doubled line.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

BIN = os.path.abspath(sys.argv[1])
WRITERS = 8
ENTRIES = 10000
DEADLINE_S = 60

ENTRY = re.compile(rb"writer (\d+) entry (\d+) ([A-Z]*)")


def expected_tail(writer, n):
    return bytes([ord("A") + writer % 26]) * ((n * 7) % 151)


def main():
    problems = []
    with tempfile.TemporaryDirectory() as d:
        log = os.path.join(d, "shared.log")
        with open(log, "wb") as f:
            f.write(b"earlier entry\r\n")
        started = time.monotonic()
        procs = [subprocess.Popen([os.path.join(BIN, "log_appender"), log, str(w), str(ENTRIES)],
                                  cwd=d, stderr=subprocess.PIPE) for w in range(WRITERS)]
        for w, p in enumerate(procs):
            try:
                _, err = p.communicate(timeout=max(1, DEADLINE_S - (time.monotonic() - started)))
            except subprocess.TimeoutExpired:
                for q in procs:
                    q.kill()
                print("FAIL: writers still running after %d s" % DEADLINE_S)
                return 1
            if p.returncode != 0:
                problems.append("writer %d ended with %d: %r" % (w, p.returncode, err))
        elapsed = time.monotonic() - started
        with open(log, "rb") as f:
            data = f.read()

    if not data.endswith(b"\r\n"):
        problems.append("the log does not end in CR LF")
    lines = data.split(b"\r\n")[:-1]
    for i, line in enumerate(lines):
        if b"\r" in line or b"\n" in line:
            problems.append("line %d holds a bare CR or LF: %r" % (i, line[:80]))
            break
    if not lines or lines[0] != b"earlier entry":
        problems.append("the earlier line is not first: %r" % (lines[:1],))
    next_entry = [0] * WRITERS
    empty_due = False
    for i, line in enumerate(lines[1:], start=1):
        if empty_due:
            if line != b"":
                problems.append("line %d: the empty line of an entry ending in LF is missing" % i)
            empty_due = False
            continue
        m = ENTRY.fullmatch(line)
        if not m:
            problems.append("line %d is torn or foreign: %r" % (i, line[:80]))
            continue
        w, n = int(m.group(1)), int(m.group(2))
        if w >= WRITERS or n != next_entry[w] or m.group(3) != expected_tail(w, n):
            problems.append("line %d out of order, doubled or cut: %r (writer %d expected %d)"
                            % (i, line[:80], w, next_entry[w] if w < WRITERS else -1))
        else:
            next_entry[w] += 1
            empty_due = n % 100 == 99
        if len(problems) > 10:
            break
    for w in range(WRITERS):
        if next_entry[w] != ENTRIES:
            problems.append("writer %d: %d of %d entries found" % (w, next_entry[w], ENTRIES))
    want_lines = 1 + WRITERS * ENTRIES + WRITERS * (ENTRIES // 100)
    if len(lines) != want_lines:
        problems.append("%d lines, expected %d" % (len(lines), want_lines))

    if problems:
        for p in problems[:20]:
            print("FAIL:", p)
        return 1
    print("ok: %d writers x %d entries, %d lines, %d bytes, whole and once each, in %.2f s"
          % (WRITERS, ENTRIES, len(lines), len(data), elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
