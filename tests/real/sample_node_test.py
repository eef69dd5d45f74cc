#!/usr/bin/python3
"""rellavox-demo --sample-node, and the real programs on the sample it writes.

  1. The sample goes into a new directory, and standard output names its files; a second
     --sample-node there exits 1, names the files that are there and changes nothing.
  2. rellavox --check on it (COM port 1 a pseudo-terminal) finds no problem.
  3. The real door on it, over the RFC 2217 modem stand-in with the caller on line: the
     banner and the selection prompt reach the caller, and the door waits for the choice
     (the drop file's hour runs from now).
  4. The same node with the drop file's login time two hours back: the door ends at once
     with exit code 0, and standard error says the caller's time is used up, the login time
     and limit, and what to do; the log gets no line of it.
Every wait is bounded.

    sample_node_test.py BIN_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_run import StandIn, check, end_door, failures, read_if_there, show_run, start_door, \
    wait_for  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
FILES = ["RELLAVOX.CFG", "EXITINFO.BBS", "USERS.BBS", "LOCAL.LST"]


def sample(node):
    return subprocess.run([os.path.join(BIN, "rellavox-demo"), "--sample-node", node],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)


def contents(node):
    return {name: open(os.path.join(node, name), "rb").read() for name in sorted(os.listdir(node))}


def write_and_refuse(node):
    p = sample(node)
    check(p.returncode == 0, "--sample-node exits 0 (was %d: %s)" % (p.returncode, p.stderr))
    check(p.stdout.startswith("A sample node in %s: %s\n" % (node, ", ".join(FILES))),
          "standard output names the files: %r" % p.stdout[:120])
    check(sorted(os.listdir(node)) == sorted(FILES), "the node holds the four files")
    drop = open(os.path.join(node, "EXITINFO.BBS"), "rb").read()
    login = drop[421:426].decode()
    now = time.strftime("%H:%M")
    check(login in (now, time.strftime("%H:%M", time.localtime(time.time() - 60))),
          "the drop file's login time is now (%s, now %s)" % (login, now))
    before = contents(node)
    again = sample(node)
    check(again.returncode == 1, "a second --sample-node exits 1 (was %d)" % again.returncode)
    check("already holds RELLAVOX.CFG, EXITINFO.BBS, USERS.BBS, LOCAL.LST: nothing was written"
          in again.stderr, "it names the files that are there: %r" % again.stderr)
    check(contents(node) == before, "and changes nothing")


def node_check(node):
    master, slave = os.openpty()
    try:
        env = dict(os.environ, RELLAVOX_COM1=os.ttyname(slave))
        p = subprocess.run([os.path.join(BIN, "rellavox"), "--check", node], env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
        check(p.returncode == 0, "rellavox --check exits 0 on the sample (was %d)" % p.returncode)
        check(not any(line.startswith("problem:") for line in p.stdout.splitlines()),
              "no problem: %r" % p.stdout)
    finally:
        os.close(master)
        os.close(slave)


def run_door(node, until, seconds):
    """The door on the node until `until(modem, door)`; its output, the caller's bytes."""
    modem = StandIn(node, "--mode", "caller")
    door = start_door(BIN, node, modem.port)
    try:
        check(wait_for(lambda: until(modem, door), seconds), "the door got where it should")
        return door, modem.received()
    finally:
        end_door(door)
        modem.stop()


def door_waits_for_the_choice(node):
    door, received = run_door(node, lambda m, d: b"Q to Quit" in m.received() or
                              d.poll() is not None, 20)
    check(b"Q to Quit" in received, "the selection prompt reached the caller")
    check(door.returncode == -9, "the door was still waiting for the choice")
    if failures:
        show_run(node, door.stdout.read())


def time_used_up(node):
    path = os.path.join(node, "EXITINFO.BBS")
    drop = bytearray(open(path, "rb").read())
    drop[421:426] = time.strftime("%H:%M", time.localtime(time.time() - 2 * 3600)).encode()
    open(path, "wb").write(drop)
    log = os.path.join(node, "rellavox.log")
    log_before = read_if_there(log)
    door, received = run_door(node, lambda m, d: d.poll() is not None, 20)
    check(door.returncode == 0, "the run ended at once with exit code 0 (was %r)" % door.returncode)
    out = door.stdout.read().decode("latin-1")
    said = ("rellavox: The caller's time is used up: the drop file gives a login at %s and a "
            "time limit of 60 minutes" % drop[421:426].decode())
    check(said in out, "standard error says why: %r" % out[-600:])
    check("The time was up before the run began" in out and "--sample-node DIR" in out,
          "and what to do")
    check(b"used up" not in received, "the caller is told nothing of it")
    log_after = read_if_there(log)
    check(log_after == log_before, "the log keeps its lines: %r" % log_after[len(log_before):])


def main():
    with tempfile.TemporaryDirectory() as d:
        node = os.path.join(d, "node1")
        write_and_refuse(node)
        if failures:
            return
        node_check(node)
        door_waits_for_the_choice(node)
        time_used_up(node)


main()
sys.exit(1 if failures else 0)
