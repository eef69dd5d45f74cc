#!/usr/bin/python3
"""One whole door run in a real process over a network serial port.

build/bin/rellavox runs in a temporary node directory (RELLAVOX.CFG for port 1, EXITINFO.BBS
of an ANSI caller at 2400 bps) with RELLAVOX_COM1 naming the modem stand-in's RFC 2217
port. The stand-in plays the caller's terminal and records what reaches it.
  1. Carrier stays up: the caller receives the coloured welcome banner with the password
     box and the selection prompt, and the door waits; then the stand-in drops carrier and
     the run ends with exit code 0.
  2. Carrier is already gone when the door starts sending: the byte that showed it stays
     unsent (the modem is in command mode, where text would be taken as commands), the
     loss is logged as "Carrier dropped during transmit cycle." and the exit code is 0.
"""
import os
import re
import sys
import tempfile

from door_run import StandIn, check, colour, config_record, drop_file, end_door, failures, \
    read_if_there, show_run, start_door, user_record, wait_for, write_files

BIN = os.path.abspath(sys.argv[1])


def node_files(d, log_path):
    caller = user_record("Ada Caller", "Springfield", "555-123-4567", "555-123-4567",
                         attributes=0x08, security=10)  # an ANSI terminal
    write_files(d, {
        "RELLAVOX.CFG": config_record(port=1, log_file=log_path),
        "EXITINFO.BBS": drop_file(caller),
        # The checks after the banner read the user file and the local list.
        "USERS.BBS": b"",
        "LOCAL.LST": b"555\r\n123\r\n",
    })


def run_with_carrier():
    with tempfile.TemporaryDirectory() as d:
        node_files(d, os.path.join(d, "door.log"))
        modem = StandIn(d, "--mode", "caller")
        door = start_door(BIN, d, modem.port)
        try:
            tail = b"(Write it down!  You'll need it to validate)\r\n\r\n\n\r"
            got_banner = wait_for(lambda: tail in modem.received() or door.poll() is not None, 15)
            check(got_banner, "the banner reached the caller")
            seen = modem.received()
            check(seen.startswith(colour(33) + b"\r\n" + b" " * 29 + b"Welcome to"),
                  "banner begins with the yellow 'Welcome to' line: %r" % seen[:60])
            check(colour(34) + b" RELLA" + colour(33) + b" VOX!!!\n\r" in seen,
                  "RELLA VOX in blue and yellow")
            box = re.search(rb"\n\r {19}PASSWORD -------->" + re.escape(colour(31)) +
                            rb" ([A-Z]{4}) " + re.escape(colour(33)) +
                            rb"<-------- PASSWORD\n\r\n\r", seen)
            check(box is not None, "password box with four capital letters in red")
            check(colour(37) + b" " * 18 + tail in seen, "banner ends with the reminder")
            # The door waits for the caller's choice until the caller hangs up; then the run
            # ends, with exit code 0.
            check(wait_for(lambda: b"Q to Quit" in modem.received(), 10), "the selection prompt")
            check(door.poll() is None, "the door waits for the choice")
            modem.control("carrier 0")
            check(wait_for(lambda: door.poll() is not None, 10), "the run ended")
            check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
            out = door.stdout.read()
            check(b"Cannot open" not in out, "the port opened: %r" % out[:200])
            if failures:
                show_run(d, out)
        finally:
            end_door(door)
            modem.stop()


def run_without_carrier():
    with tempfile.TemporaryDirectory() as d:
        log = os.path.join(d, "door.log")
        node_files(d, log)
        modem = StandIn(d, "--mode", "caller", "--carrier", "0")
        door = start_door(BIN, d, modem.port)
        try:
            check(wait_for(lambda: door.poll() is not None, 15), "the run ended")
            check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
            # Everything the door sent is in once the stand-in has seen it leave.
            check(wait_for(lambda: "disconnected" in modem.log(), 15), "the door left the line")
            check(modem.received() == b"",
                  "nothing went out: %r" % modem.received()[:40])
            text = read_if_there(log)
            check(b"Carrier dropped during transmit cycle." in text, "log line: %r" % text)
        finally:
            end_door(door)
            modem.stop()


run_with_carrier()
run_without_carrier()
sys.exit(1 if failures else 0)
