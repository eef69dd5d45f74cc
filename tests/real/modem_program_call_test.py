#!/usr/bin/python3
"""A whole callback through rellavox-modem, the emulated modem users get, with --call: its
own standard input and output are the caller. The door (build/bin/rellavox_time_lapse, the
door's code with a clock twice as fast, so that the hang-up's 3 s still outlast the
modem's 1 s escape guard time) runs on the modem's pty, which has no carrier line: it
judges the call by the modem's result codes. The caller reads the password off the banner,
picks number 1, is hung up by the escape and ATH0 (a pty carries no DTR), is called back
after two rings and types the password. Checked: exit 0, the log's "Carrier dropped
properly." and "Validation successful, access upgraded.", the drop file's new level, and
what the caller saw. Bounded: the run takes about 40 s.
"""
import os
import subprocess
import sys
import tempfile

from door_run import ModemProgram, SECURITY_IN_DROP, callback_node, check, failures, \
    password_in_box, wait_for

BIN = os.path.abspath(sys.argv[1])
RUN_LIMIT_S = 100


def main():
    with tempfile.TemporaryDirectory() as d:
        callback_node(d, os.path.join(d, "door.log"), init="AT&FE0V1X4&C1&D2", off="ATM0H1")
        modem = ModemProgram(BIN, "--call", timeout=RUN_LIMIT_S)
        seen = modem.seen
        env = dict(os.environ, RELLAVOX_COM1=modem.device, RELLAVOX_TIME_LAPSE="2", TERM="dumb")
        door = subprocess.Popen([os.path.join(BIN, "rellavox_time_lapse")], cwd=d, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            check(wait_for(lambda: b"Select number for callback?" in seen, 20),
                  "the caller sees the selection through the modem")
            password = password_in_box(seen)
            modem.type(b"1")
            check(wait_for(lambda: b"Please enter the PASSWORD? " in seen, 70),
                  "called back, the caller is asked for the password")
            modem.type(password + b"\r")
            check(wait_for(lambda: door.poll() is not None, 30), "the run ended")
        finally:
            if door.poll() is None:
                door.kill()
            door.wait()
            modem.end()
        check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
        log = open(os.path.join(d, "door.log"), "rb").read() if os.path.exists(
            os.path.join(d, "door.log")) else b""
        print(log.decode(errors="replace"))
        check(b"Carrier dropped properly." in log, "the hang-up was read from the modem's OK")
        check(b"Validation successful, access upgraded." in log, "the caller was validated")
        drop = open(os.path.join(d, "EXITINFO.BBS"), "rb").read()
        check(drop[SECURITY_IN_DROP:SECURITY_IN_DROP + 2] == b"\x32\x00", "level 50 written")
        check(b"Password correct." in seen, "the caller saw the password taken")
    return 1 if failures else 0


if __name__ == "__main__":
    status = main()
    if status == 0:
        print("PASS")
    sys.exit(status)
