#!/usr/bin/python3
"""The real door in a real process over a network serial port whose connection closes while
the door waits for the dial's answer (pyserial's RFC 2217 server with the modem stand-in in
--mode callback, told to close once the dial line has arrived; its CONNECT would come only
after a minute). The door is build/bin/rellavox_time_lapse (its clock ten times faster).

Checked: the wait ends with the connection, as a lost carrier: exit code 0, the log holds
"Carrier dropped properly." and nothing after it (no "Command time out, waiting for input",
which a wait that ran into its 60 s would write), the drop file is unchanged.
"""
import os
import sys
import tempfile
import time

from door_run import StandIn, callback_node, check, end_door, failures, read_if_there, show_run, \
    start_door, wait_for

BIN = os.path.abspath(sys.argv[1])
LAPSE = 10
RUN_LIMIT_S = 30


def run():
    with tempfile.TemporaryDirectory() as d:
        log_path = os.path.join(d, "door.log")
        drop = callback_node(d, log_path, attributes=0x08)
        modem = StandIn(d, "--mode", "callback", "--connect-delay", "60",
                        timeout=RUN_LIMIT_S + 10)
        door = start_door(BIN, d, modem.port, "rellavox_time_lapse",
                          RELLAVOX_TIME_LAPSE=str(LAPSE))
        out = b""
        try:
            dialed = wait_for(lambda: "at ATDT555-1234" in modem.log() or door.poll() is not None,
                              RUN_LIMIT_S)
            check(dialed and "at ATDT555-1234" in modem.log(), "the door dialed 555-1234")
            closed_at = time.monotonic()
            modem.control("close")
            ended = wait_for(lambda: door.poll() is not None, RUN_LIMIT_S)
            print("the door ended %.2f s after the connection closed" %
                  (time.monotonic() - closed_at))
            check(ended, "the run ended within %d s" % RUN_LIMIT_S)
            end_door(door)
            out = door.stdout.read()
            check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
            log = read_if_there(log_path)
            check(log == b"Carrier dropped properly.\r\n", "log: %r" % log)
            check(open(os.path.join(d, "EXITINFO.BBS"), "rb").read() == drop,
                  "the drop file is unchanged")
            if failures:
                show_run(d, out)
        finally:
            end_door(door)
            modem.stop()


run()
sys.exit(1 if failures else 0)
