#!/usr/bin/python3
"""rellavox-demo and the callback history.

The demo's summary shows the history lines its run appended. A rehearsal on a node
directory honours the limits of the sysop's real history (copied, like the node's other
files) and shows the lines it would append, without writing the real history; the door's
options change the limits and name another history.

    demo_rehearsal_history_test.py BIN_DIR
"""
import datetime
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_run import check, failures  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
DEMO = os.path.join(BIN, "rellavox-demo")
TOO_OFTEN = "<1>  217-555-1234 has been called too often today. Try again tomorrow."


def demo(*args):
    p = subprocess.run([DEMO, "--fast", "--plain"] + list(args), stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")


def section(out, title):
    """The indented lines under a summary title that starts with `title`."""
    lines = out.split("\n")
    for i, line in enumerate(lines):
        if line.startswith(title):
            body = []
            for more in lines[i + 1:]:
                if not more.startswith("  "):
                    break
                body.append(more[2:])
            return line, body
    return None, []


def earlier_call(hours_ago, run):
    at = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(hours=hours_ago)
    return ("RVH1|%s|COM2|node2|%s|call|Bob|217-555-1234|555-1234|local|no carrier|"
            "no carrier on callback\n" % (at.strftime("%Y-%m-%dT%H:%M:%S+00:00"), run)).encode()


def main():
    with tempfile.TemporaryDirectory() as d:
        # The demo's own run: its summary shows its history line.
        code, out, err = demo("--keep", "local")
        check(code == 0, "the demo ran (%d): %s" % (code, err))
        title, lines = section(out, "callback history")
        calls = [l for l in lines if "|call|" in l]
        check(len(calls) == 1 and calls[0].startswith("RVH1|") and
              calls[0].endswith("|Ada Lovelace|217-555-1234|555-1234|local|validated|"
                                "validated, access upgraded"),
              "the demo's summary shows its run's history line: %r" % lines)
        node = re.search(r"^node directory (\S+)", out, re.M).group(1)
        history = os.path.join(node, "RELLAVOX.HIS")
        try:
            # Three calls to her home number in the last hours, on other nodes.
            with open(history, "wb") as f:
                f.write(earlier_call(3, "r1") + earlier_call(2, "r2") + earlier_call(1, "r3"))
            before = open(history, "rb").read()

            code, out, err = demo("--node", node)
            check(code == 0, "the rehearsal ran (%d): %s" % (code, err))
            _, verdicts = section(out, "verdicts")
            check(TOO_OFTEN in verdicts, "the real history's calls refuse number 1: %r" % verdicts)
            title, lines = section(out, "callback history: lines it would append to " + history)
            check(title is not None, "the summary names the real history: %r" % out[-1500:])
            check(any("|limit|Ada Lovelace|217-555-1234||local|limit reached|"
                      "number called 3 times in 24 hours" in l for l in lines) and
                  any("|call|Ada Lovelace|217-555-1234|||limit reached|" in l or
                      "|call|Ada Lovelace|217-555-1234||local|limit reached|" in l
                      for l in lines),
                  "it shows the lines it would append: %r" % lines)
            # Named as the real door names the node, never by the rehearsal's scratch folder.
            real_name = os.path.basename(os.path.realpath(node))
            nodes = [l.split("|")[3] for l in lines if l.startswith("RVH1|")]
            check(nodes and all(n == real_name for n in nodes),
                  "the lines name the node %s: %r" % (real_name, nodes))
            _, log = section(out, "activity log")
            check("Callback limit: 217-555-1234 called 3 times in 24 hours, not offered" in log,
                  "and the log line: %r" % log)
            check(open(history, "rb").read() == before, "the real history is not written")

            # The limit raised: offered again; another history named: counted there.
            code, out, _ = demo("--node", node, "--number-limit", "4")
            _, verdicts = section(out, "verdicts")
            check(TOO_OFTEN not in verdicts, "--number-limit 4 offers it: %r" % verdicts)
            other = os.path.join(d, "other.his")
            with open(other, "wb") as f:
                f.write(earlier_call(1, "x1"))
            other_before = open(other, "rb").read()
            # Two allowed: the real history's three would refuse, the other's one does not.
            code, out, _ = demo("--node", node, "--number-limit", "2", "--history-file", other)
            _, verdicts = section(out, "verdicts")
            check(TOO_OFTEN not in verdicts, "--history-file counts in that history: %r" % verdicts)
            title, _ = section(out, "callback history: lines it would append to " + other)
            check(title is not None, "and names it in the summary")
            check(open(other, "rb").read() == other_before, "and leaves it as it was")
            code, _, err = demo("--node", node, "--number-limit", "many")
            check(code == 2 and "--number-limit" in err, "a bad limit is refused: %r" % err)
            check(open(history, "rb").read() == before, "the real history is still as it was")
        finally:
            subprocess.run(["rm", "-rf", node])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
