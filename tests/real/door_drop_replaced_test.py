#!/usr/bin/python3
"""The drop file changed under a real door process while it waits to call back.

The whole callback of door_callback_rfc2217_test.py (build/bin/rellavox_time_lapse over
the RFC 2217 modem stand-in, the door's clock ten times faster), but as soon as the door
has taken the modem off hook for its 35-second wait, the test changes EXITINFO.BBS the
way a BBS node could:
  - renamed: another caller's drop file written beside it and renamed over it;
  - in place: the same file rewritten with another caller's record.
The caller then types the right password. The upgrade must go into neither file: the
drop file keeps the other caller's bytes exactly, the log says "Validation successful,
but EXITINFO.BBS could not be updated: " and why, after "Carrier dropped properly.", and
the caller is asked to contact the sysop. Each run takes about 5 s.
"""
import os
import sys
import tempfile
import time

from door_run import StandIn, callback_node, check, drop_file, end_door, failures, read_if_there, \
    show_run, start_door, user_record, wait_for

BIN = os.path.abspath(sys.argv[1])
LAPSE = 10
RUN_LIMIT_S = 30
REFUSED = b"Validation successful, but EXITINFO.BBS could not be updated: "


def other_callers_drop():
    other = user_record("Grace Other", "Arlington", "703-555-1111", "703-555-2222",
                        attributes=0x08, flags=(0x00, 0x00, 0x00, 0x00), security=5)
    return drop_file(other)


def replace(d, how, content):
    path = os.path.join(d, "EXITINFO.BBS")
    if how == "renamed":
        with open(path + ".new", "wb") as f:
            f.write(content)
        os.rename(path + ".new", path)
    else:
        with open(path, "r+b") as f:
            f.write(content)


def run(how, reason):
    print("--- drop file %s during the wait" % how)
    with tempfile.TemporaryDirectory() as d:
        log_path = os.path.join(d, "door.log")
        callback_node(d, log_path, attributes=0x08, flags=(0x42, 0x10, 0x00, 0x80))
        modem = StandIn(d, "--mode", "callback", timeout=RUN_LIMIT_S + 10)
        door = start_door(BIN, d, modem.port, "rellavox_time_lapse",
                          RELLAVOX_TIME_LAPSE=str(LAPSE))
        try:
            off_hook = wait_for(lambda: "at ATH1" in modem.log() or door.poll() is not None,
                                RUN_LIMIT_S)
            check(off_hook and door.poll() is None, "the door took the modem off hook and waits")
            others = other_callers_drop()
            replace(d, how, others)
            ended = wait_for(lambda: door.poll() is not None, RUN_LIMIT_S)
            check(ended, "the run ended within %d s" % RUN_LIMIT_S)
            if not ended:
                door.kill()
                door.wait()
            check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
            out = door.stdout.read()

            check(any(line.startswith("answer ") for line in modem.log()),
                  "called back, the caller typed the password")
            seen_by_caller = modem.received()
            check(b"Password correct." in seen_by_caller and
                  b"Your access could not be updated.  Please contact the sysop." in
                  seen_by_caller, "the caller was told the access could not be updated")

            after = open(os.path.join(d, "EXITINFO.BBS"), "rb").read()
            check(after == others, "the other caller's drop file is exactly as it was put there")

            log = read_if_there(log_path)
            check(log == b"Carrier dropped properly.\r\n" + REFUSED + reason + b"\r\n",
                  "log: %r" % log)
            if failures:
                show_run(d, out)
        finally:
            end_door(door)
            modem.stop()


run("renamed", b"another file was put in its place during the run")
run("rewritten in place", b"the file now holds another caller")
sys.exit(1 if failures else 0)
