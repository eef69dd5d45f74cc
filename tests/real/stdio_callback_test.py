#!/usr/bin/python3
"""A caller on the door's standard input and output (--stdio, as a BBS that runs doors over
a pipe starts it) called back on the door's own modem, with real processes. The test is
the BBS: it starts the door (build/bin/rellavox_time_lapse, the door's code with its clock
twice as fast) with pipes for standard input and output and DOOR.SYS in the node; the dial
line, RELLAVOX_DIAL, is the installed rellavox-modem program's pty with --answer.

The caller reads the password off the banner on standard output, picks number 1, answers
the callback and types the password on the call. Checked: exit 0; standard output carries
the welcome, the announcement and the outcome and never the password prompt; the door's
own messages go to standard error, not into the caller's stream; MODUSER.DAT and the log.
Bounded: the run takes about 45 s.
"""
import os
import subprocess
import sys
import tempfile

from door_run import ModemProgram, call_back_on_dial_line, callback_node, check, collect, \
    failures, validated_on_two_lines

BIN = os.path.abspath(sys.argv[1])
RUN_LIMIT_S = 120


def door_sys(d):
    """DOOR.SYS's 52 lines for Ada Caller on a connection the BBS pipes to the door (COM0:),
    her numbers on lines 12 and 13 as her user record has them, level 10 on line 15."""
    lines = ["COM0:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Ada Caller",
             "Springfield", "217-555-1234", "404-555-9876", "", "10", "42", "12/26/26", "3600",
             "60", "GR", "24", "N", "", "0", "01/01/30", "1", "Z", "5", "7", "0", "1024",
             "01/01/80", d + "/", d + "/", "Sysop", "Ada", "00:00", "Y", "N", "Y", "7", "0",
             "12/26/26", "20:00", "19:00", "999", "0", "100", "200", "None", "0", "12"]
    assert len(lines) == 52
    return ("\r\n".join(lines) + "\r\n").encode()


def main():
    with tempfile.TemporaryDirectory() as d:
        callback_node(d, os.path.join(d, "door.log"), init="AT&FE0V1X4&C1&D2", off="ATM0H1",
                      drop=("DOOR.SYS", door_sys(d)))
        modem = ModemProgram(BIN, "--answer", timeout=RUN_LIMIT_S)
        on_call, on_stdout = modem.seen, bytearray()

        env = dict(os.environ, RELLAVOX_DIAL=modem.device, RELLAVOX_TIME_LAPSE="2", TERM="dumb")
        door = subprocess.Popen([os.path.join(BIN, "rellavox_time_lapse"), "--stdio",
                                 "--moduser-dat"], cwd=d, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        collect(lambda: os.read(door.stdout.fileno(), 4096), on_stdout)

        def pick(key):
            door.stdin.write(key)
            door.stdin.flush()

        errors = call_back_on_dial_line(door, modem, on_stdout, pick, "standard output")
        print(errors)
        validated_on_two_lines(d, door, on_call, on_stdout, "standard output")
        check("has no modem control lines" in errors and b"modem control" not in on_stdout,
              "the door's own notice about the dial line went to standard error only")
        check(b"\x1b[2J" not in on_stdout and b"Baud:" not in on_stdout,
              "no local screen is drawn into the caller's stream")
    return 1 if failures else 0


if __name__ == "__main__":
    status = main()
    if status == 0:
        print("PASS")
    sys.exit(status)
