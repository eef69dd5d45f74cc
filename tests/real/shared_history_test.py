#!/usr/bin/python3
"""Door processes sharing one callback history.

1. Eight processes append 1,000 lines each at once (build/bin/history_appender: half of
   them through the limits' locked step, every fourth reading the history and counting
   its last second first, half as a run's line), with names
   that hold the separator, CR LF, ESC and a byte above 127: the history must then hold
   every line exactly once, whole, each writer's in the order written, and no line split
   or forged by a name.
2. Two door nodes (build/bin/history_node: the door's whole run over the emulated modem,
   with the real history file and its real lock) on two node directories share one history
   with a limit of one call per number, and start their runs at the same moment, many
   times: each time exactly one of them is offered the number and calls it back, the other
   sees it refused.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

BIN = os.path.abspath(sys.argv[1])
WRITERS = 8
ENTRIES = 1000
PAIRS = 20
# Each step is waited for this long at most: generous, since under the sanitizers on a loaded
# machine the appenders alone take over a minute.
DEADLINE_S = 240

problems = []

LINE = re.compile(rb"RVH1\|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00\|COM(\d)\|node(\d+)\|(\d+)-(\d+)\|call\|"
                  rb"writer (\d+) entry (\d+) \\\|\\r\\n\\e\\xE9([A-Z]*)\|555-1234\|555-1234\|"
                  rb"local\|no carrier\|no carrier on callback")


def appenders(d):
    history = os.path.join(d, "shared.his")
    started = time.monotonic()
    procs = [subprocess.Popen([os.path.join(BIN, "history_appender"), history, str(w),
                               str(ENTRIES)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
             for w in range(WRITERS)]
    said = []
    for w, p in enumerate(procs):
        try:
            out, err = p.communicate(timeout=max(1, DEADLINE_S - (time.monotonic() - started)))
            said.append(out.decode().strip())
        except subprocess.TimeoutExpired:
            for q in procs:
                q.kill()
            problems.append("appenders still running after %d s" % DEADLINE_S)
            return
        if p.returncode != 0:
            problems.append("writer %d ended with %d: %r" % (w, p.returncode, err))
    data = open(history, "rb").read()
    mode = os.stat(history).st_mode & 0o777
    umask = os.umask(0)
    os.umask(umask)
    if mode != 0o660 & ~umask:
        problems.append("history created with mode %o" % mode)
    if not data.endswith(b"\n"):
        problems.append("the history does not end in a line feed")
    lines = data.split(b"\n")[:-1]
    next_entry = [0] * WRITERS
    for i, line in enumerate(lines):
        m = LINE.fullmatch(line)
        if not m:
            problems.append("line %d is torn or foreign: %r" % (i, line[:100]))
        else:
            w, n = int(m.group(5)), int(m.group(6))
            if (w >= WRITERS or n != next_entry[w] or int(m.group(3)) != w or
                    int(m.group(4)) != n or m.group(7) != bytes([65 + w]) * ((n * 7) % 61)):
                problems.append("line %d out of order, doubled or cut: %r" % (i, line[:100]))
            else:
                next_entry[w] += 1
        if len(problems) > 10:
            return
    for w in range(WRITERS):
        if next_entry[w] != ENTRIES:
            problems.append("writer %d: %d of %d lines found" % (w, next_entry[w], ENTRIES))
    if len(lines) != WRITERS * ENTRIES:
        problems.append("%d lines, expected %d" % (len(lines), WRITERS * ENTRIES))
    print("appenders: %d lines, %d bytes (%s)" % (len(lines), len(data), ", ".join(said)))


def two_nodes(d):
    outcomes = {}
    for round_ in range(PAIRS):
        history = os.path.join(d, "round%d.his" % round_)
        nodes = []
        for n in (1, 2):
            node = os.path.join(d, "r%dn%d" % (round_, n))
            os.mkdir(node)
            nodes.append(subprocess.Popen([os.path.join(BIN, "history_node"), node, history, "1"],
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE))
        for p in nodes:  # both start their runs now
            p.stdin.write(b"go\n")
            p.stdin.flush()
        said = []
        for p in nodes:
            out, err = p.communicate(timeout=DEADLINE_S)
            said.append(out.decode().strip())
            if p.returncode != 0:
                problems.append("round %d: a node ended with %d: %r" % (round_, p.returncode, err))
        key = tuple(sorted(said))
        outcomes[key] = outcomes.get(key, 0) + 1
        if key != ("offered validated, access upgraded",
                   "refused caller picked a number that may not be called"):
            problems.append("round %d: %r" % (round_, said))
            print(open(history, "rb").read().decode(errors="replace"))
            return
    print("two nodes, %d rounds: %r" % (PAIRS, outcomes))


def main():
    with tempfile.TemporaryDirectory() as d:
        appenders(d)
        two_nodes(d)
    for p in problems[:20]:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
