#!/usr/bin/python3
"""The activity log on a file system that fills up, through the door's own routine.

A tmpfs of a few pages is mounted in a private mount namespace (unshare). A log that
already holds a line and a filler file share it; build/bin/log_appender (the door's
write_log_entry) appends entries of varying length until the disk is full and goes on trying,
so that writes the disk takes only part of really happen. Then the filler is removed and a
second writer appends again. The log must hold only whole lines: the earlier line, some of
the first writer's entries in order (those that fitted), then every entry of the second
writer; no partial entry, no two entries glued together.

Skipped (exit 77, with the reason) where the machine cannot mount a tmpfs.
"""
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
INSIDE = "--inside-namespace"
ENTRY = re.compile(rb"writer (\d+) entry (\d+) ([A-Z]*)")
FIRST_ENTRIES = 600
SECOND_ENTRIES = 40


def expected_tail(writer, n):
    return bytes([ord("A") + writer % 26]) * ((n * 7) % 151)


def enter_namespace(script, bin_dir):
    """Runs this script again in a private mount namespace; its exit status."""
    if os.geteuid() == 0:
        cmd = ["unshare", "--mount", "--propagation", "private"]
    else:
        cmd = ["unshare", "--user", "--map-root-user", "--mount"]
    try:
        probe = subprocess.run(cmd + ["true"], stderr=subprocess.PIPE, timeout=60)
    except FileNotFoundError:
        print("SKIP: unshare is not installed, no private mount namespace for a small tmpfs")
        return SKIP
    if probe.returncode != 0:
        print("SKIP: no private mount namespace for a small tmpfs: %s"
              % probe.stderr.decode(errors="replace").strip())
        return SKIP
    return subprocess.run(cmd + [sys.executable, script, bin_dir, INSIDE], timeout=60).returncode


def append(bin_dir, log, writer, count, cwd):
    p = subprocess.run([os.path.join(bin_dir, "log_appender"), log, str(writer), str(count)],
                       cwd=cwd, stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stderr


def check(data):
    """The problems found in the log's bytes."""
    problems = []
    if not data.endswith(b"\r\n"):
        problems.append("the log does not end in CR LF: %r" % data[-40:])
    lines = data.split(b"\r\n")[:-1]
    if not lines or lines[0] != b"earlier entry":
        problems.append("the earlier line is not first: %r" % lines[:1])
    seen = {0: [], 1: []}
    empty_due = False
    for i, line in enumerate(lines[1:], start=1):
        if empty_due:
            empty_due = False
            if line == b"":
                continue
            problems.append("line %d: the empty line of an entry ending in LF is missing" % i)
        m = ENTRY.fullmatch(line)
        if not m:
            problems.append("line %d is torn or glued: %r" % (i, line[:100]))
            continue
        w, n = int(m.group(1)), int(m.group(2))
        if w not in seen or m.group(3) != expected_tail(w, n):
            problems.append("line %d is cut or foreign: %r" % (i, line[:100]))
            continue
        if w == 0 and seen[1]:
            problems.append("line %d: the first writer after the second: %r" % (i, line[:100]))
        if seen[w] and n <= seen[w][-1]:
            problems.append("line %d out of order or doubled: %r" % (i, line[:100]))
        seen[w].append(n)
        empty_due = n % 100 == 99
    if not seen[0]:
        problems.append("no entry of the first writer fitted")
    elif len(seen[0]) == FIRST_ENTRIES:
        problems.append("the disk never filled up: every entry of the first writer fitted")
    if seen[1] != list(range(SECOND_ENTRIES)):
        problems.append("the second writer's entries: %r" % seen[1][:50])
    return problems, len(seen[0])


def inside(bin_dir):
    with tempfile.TemporaryDirectory() as d:
        mnt = os.path.join(d, "disk")
        os.mkdir(mnt)
        # Five pages: the log's entries cross page boundaries often enough that the last
        # write before the disk is full is one the disk takes only part of.
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=20k", "tmpfs", mnt],
                           stderr=subprocess.PIPE)
        if r.returncode != 0:
            print("SKIP: cannot mount a small tmpfs: %s" % r.stderr.decode(errors="replace").strip())
            return SKIP
        try:
            log = os.path.join(mnt, "cb.log")
            with open(log, "wb") as f:
                f.write(b"earlier entry\r\n")
            with open(os.path.join(mnt, "filler"), "wb") as f:
                f.write(b"x" * 8192)

            code, err = append(bin_dir, log, 0, FIRST_ENTRIES, d)
            if code != 1 or b"could not be written" not in err:
                print("FAIL: the writer on the full disk ended with %d: %r" % (code, err))
                return 1
            os.unlink(os.path.join(mnt, "filler"))
            code, err = append(bin_dir, log, 1, SECOND_ENTRIES, d)
            if code != 0:
                print("FAIL: the writer after space was freed ended with %d: %r" % (code, err))
                return 1
            with open(log, "rb") as f:
                data = f.read()
        finally:
            subprocess.run(["umount", mnt])

    problems, fitted = check(data)
    if problems:
        for p in problems[:20]:
            print("FAIL:", p)
        return 1
    print("ok: %d of %d entries fitted on the full disk, %d after space was freed, %d bytes, "
          "every line whole" % (fitted, FIRST_ENTRIES, SECOND_ENTRIES, len(data)))
    return 0


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == INSIDE:
        return inside(bin_dir)
    return enter_namespace(os.path.abspath(__file__), bin_dir)


if __name__ == "__main__":
    sys.exit(main())
