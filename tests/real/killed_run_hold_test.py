#!/usr/bin/python3
"""A run's hold in the callback history, as real door processes see it.

  1. Three doors on pseudo-terminals share one history, one call per number allowed. Door A
     waits at the selection prompt: its hold names its process and this machine's boot, and
     door B, started meanwhile, refuses the number (A's run may still call it). A is killed
     with SIGKILL, so it never writes its call line; door C, started then, offers the
     number: A's process is gone, so its hold no longer counts.
  2. Over a network serial port (the modem stand-in, the door in time lapse): SIGTERM in the
     wait before the dial, and a second SIGTERM once the door has begun to put the modem
     back on hook. The history already holds the run's call line, "stopped by a signal".
"""
import os
import signal
import subprocess
import sys
import tempfile

from door_run import PtyPort, StandIn, callback_node, check, config_record, drop_file, end_door, \
    failures, user_record, wait_for, write_files

BIN = os.path.abspath(sys.argv[1])


def history_lines(path):
    try:
        data = open(path, "rb").read().decode("latin-1")
    except FileNotFoundError:
        return []
    return [l.split("|") for l in data.split("\n") if l.startswith("RVH1|")]


def node(d, log_path):
    caller = user_record("Ada Caller", "Springfield", "555-123-4567", "555-123-4567",
                         attributes=0x08, security=10)
    os.makedirs(d, exist_ok=True)
    write_files(d, {"RELLAVOX.CFG": config_record(port=1, log_file=log_path),
                    "EXITINFO.BBS": drop_file(caller), "USERS.BBS": b"",
                    "LOCAL.LST": b"555\r\n123\r\n"})


def door_at_prompt(d, history, port):
    env = dict(os.environ, RELLAVOX_COM1=port.path, TERM="dumb")
    door = subprocess.Popen([os.path.join(BIN, "rellavox"), "--history-file", history,
                             "--number-limit", "1", "--account-limit", "0"],
                            cwd=d, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    prompt = wait_for(lambda: b"Q to Quit)" in port.received() or door.poll() is not None, 20)
    check(prompt and door.poll() is None, "%s waits at the selection prompt" % os.path.basename(d))
    return door


def a_killed_run_holds_nothing():
    boot = open("/proc/sys/kernel/random/boot_id").read().strip()
    with tempfile.TemporaryDirectory() as top:
        history = os.path.join(top, "RELLAVOX.HIS")
        doors, ports = [], []
        try:
            for name in ("a", "b", "c"):
                node(os.path.join(top, name), os.path.join(top, name, "door.log"))
                ports.append(PtyPort())
            a = door_at_prompt(os.path.join(top, "a"), history, ports[0])
            doors.append(a)
            holds = [f for f in history_lines(history) if f[5] == "hold"]
            check(len(holds) == 1 and
                  all(f[4].split(" ")[0].split("-")[1] == str(a.pid) and
                      " boot=%s " % boot in f[4] for f in holds),
                  "A's one hold (one number, given twice) names its process and this boot: %r"
                  % [f[4] for f in holds])
            check(all(f[11].startswith("until ") for f in holds),
                  "and the latest its run ends: %r" % [f[11] for f in holds])

            b = door_at_prompt(os.path.join(top, "b"), history, ports[1])
            doors.append(b)
            check(b"(Q to Quit)" in ports[1].received() and b"(1, " not in ports[1].received(),
                  "while A runs, B refuses the number: %r" % ports[1].received()[-200:])

            a.send_signal(signal.SIGKILL)
            a.wait()
            check(not any(f[5] == "call" for f in history_lines(history)),
                  "killed, A wrote no call line")
            c = door_at_prompt(os.path.join(top, "c"), history, ports[2])
            doors.append(c)
            # The caller's one number, given twice, is offered once.
            check(b"(1, Q to Quit)" in ports[2].received(),
                  "after A was killed, C offers the number: %r" % ports[2].received()[-200:])
        finally:
            for door in doors:
                end_door(door)
            for port in ports:
                port.close()


def a_second_signal_cannot_lose_the_line():
    with tempfile.TemporaryDirectory() as d:
        callback_node(d, os.path.join(d, "door.log"), attributes=0x08)
        modem = StandIn(d, "--mode", "callback", timeout=60)
        env = dict(os.environ, RELLAVOX_COM1="rfc2217://127.0.0.1:%d" % modem.port, TERM="dumb",
                   RELLAVOX_TIME_LAPSE="10")
        door = subprocess.Popen([os.path.join(BIN, "rellavox_time_lapse")], cwd=d, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        try:
            off_hook = wait_for(lambda: "at ATH1" in modem.log() or door.poll() is not None, 40)
            check(off_hook and door.poll() is None, "the door took the modem off hook and waits")
            door.send_signal(signal.SIGTERM)

            def on_hook_begun():
                lines = modem.log()
                return "at ATH1" in lines and "dtr 0" in lines[lines.index("at ATH1"):]
            check(wait_for(lambda: on_hook_begun() or door.poll() is not None, 30),
                  "the on-hook began")
            door.send_signal(signal.SIGTERM)
            check(wait_for(lambda: door.poll() is not None, 30), "the door ended")
            print("     (the second signal %s)" %
                  ("ended it during the on-hook" if door.returncode == -signal.SIGTERM
                   else "came after the on-hook: exit %r" % door.returncode))
            calls = [f for f in history_lines(os.path.join(d, "RELLAVOX.HIS")) if f[5] == "call"]
            check(len(calls) == 1 and calls[0][10] == "stopped by a signal" and
                  calls[0][7] == "217-555-1234",
                  "the history holds the run's call line: %r" % calls)
        finally:
            end_door(door)
            modem.stop()


a_killed_run_holds_nothing()
a_second_signal_cannot_lose_the_line()
sys.exit(1 if failures else 0)
