#!/usr/bin/python3
"""A whole callback validation by the real door in a real process, over a network serial
port (pyserial's RFC 2217 server with the modem stand-in in --mode callback). The door is
build/bin/rellavox_time_lapse: the door's own code with the real terminal, port and files,
but a clock that runs ten times faster, so its 35-second wait takes 3.5 s.

The caller (ANSI, 2400 bps, home number 217-555-1234, a local call by LOCAL.LST) is on line
at the start, reads the password off the banner and chooses number 1. The door hangs up by
dropping DTR (the stand-in's carrier falls with it), prepares the modem, waits, dials
555-1234, and the stand-in connects and the caller types the password. Checked:
  - the modem lines in order: ATZ, ATH1, ATH0, ATDT555-1234, after DTR and RTS went off and
    on again, with the door's real waits between them (3 s of DTR off, 35 s before the
    hang-up command, 3 s before the dial);
  - what the caller saw: the banner's password box, the callback announcement, then, called
    back, the password prompt, "Password correct." and the way back to the BBS;
  - EXITINFO.BBS afterwards: flag set A with bit 0 set (byte 361) and level 50 (373-374),
    no other byte changed; the log: "Carrier dropped properly." then "Validation
    successful, access upgraded.".
The run takes about 5 s.
"""
import os
import re
import sys
import tempfile
import time

from door_run import FLAGS_IN_DROP, SECURITY_IN_DROP, StandIn, callback_node, check, colour, \
    end_door, failures, read_if_there, show_run, start_door

BIN = os.path.abspath(sys.argv[1])
LAPSE = 10  # the door's clock runs this many times faster than the wall clock
RUN_LIMIT_S = 30


def watch(modem, door):
    """Until the door ends: when each line of the stand-in's log first appeared."""
    seen = []
    until = time.monotonic() + RUN_LIMIT_S
    while time.monotonic() < until:
        done = door.poll() is not None
        now = time.monotonic()
        for line in modem.log()[len(seen):]:
            seen.append((line, now))
        if done:
            break
        time.sleep(0.02)
    return seen


def first(seen, line):
    """Index and time of a log line's first appearance, or (None, None)."""
    for i, (text, at) in enumerate(seen):
        if text == line:
            return i, at
    return None, None


def in_order(text, pieces):
    at = 0
    for piece in pieces:
        at = text.find(piece, at)
        if at < 0:
            return False
        at += len(piece)
    return True


def run_callback():
    with tempfile.TemporaryDirectory() as d:
        log_path = os.path.join(d, "door.log")
        drop_before = callback_node(d, log_path, attributes=0x08,
                                    flags=(0x42, 0x10, 0x00, 0x80))
        modem = StandIn(d, "--mode", "callback", timeout=RUN_LIMIT_S + 10)
        started = time.monotonic()
        door = start_door(BIN, d, modem.port, "rellavox_time_lapse",
                          RELLAVOX_TIME_LAPSE=str(LAPSE))
        try:
            seen = watch(modem, door)
            took = time.monotonic() - started
            print("wall time of the run: %.1f s" % took)
            check(door.poll() is not None, "the run ended within %d s" % RUN_LIMIT_S)
            end_door(door)
            check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
            out = door.stdout.read()
            check(b"Cannot open" not in out, "the port opened: %r" % out[:200])

            lines = [text for text, _ in seen]
            seen_by_caller = modem.received()
            box = re.search(rb"PASSWORD -------->" + re.escape(colour(31)) + rb" ([A-Z]{4}) " +
                            re.escape(colour(33)) + rb"<--------", seen_by_caller)
            check(box is not None, "the banner showed the password box")
            password = box.group(1).decode() if box else "????"
            check("password " + password in lines, "the caller read the password " + password)

            # The hang-up, then the modem lines, in this order and no others.
            order = ["dtr 0", "carrier 0", "rts 0", "dtr 1", "rts 1", "at ATZ", "at ATH1",
                     "at ATH0", "at ATDT555-1234", "carrier 1",
                     "answer " + (password + "\r").encode().hex()]
            where = [first(seen, line)[0] for line in order]
            check(None not in where and where == sorted(where),
                  "events in order: %r" % [line for line in lines if not line.startswith("rx ")])
            commands = [line for line in lines if line.startswith("at ")]
            check(commands == ["at ATZ", "at ATH1", "at ATH0", "at ATDT555-1234"],
                  "the modem got ATZ, ATH1, ATH0, ATDT555-1234: %r" % commands)
            control = [line for line in lines if line[:4] in ("dtr ", "rts ")]
            check(control == ["dtr 0", "rts 0", "dtr 1", "rts 1"],
                  "DTR and RTS dropped once and raised again: %r" % control)

            def gap(a, b):
                ta, tb = first(seen, a)[1], first(seen, b)[1]
                return tb - ta if ta is not None and tb is not None else -1.0

            # Door seconds on the wall clock, seen by polling the log every 20 ms; a wait's own
            # pauses only add to it.
            dtr_off = gap("dtr 0", "dtr 1") * LAPSE
            check(2.6 <= dtr_off <= 6.0, "DTR off for 3 s (%.2f door s)" % dtr_off)
            pause = gap("at ATH1", "at ATH0") * LAPSE
            check(34.5 <= pause <= 40.0, "35 s between off-hook and hang-up (%.2f door s)" % pause)
            before_dial = gap("at ATH0", "at ATDT555-1234") * LAPSE
            check(2.6 <= before_dial <= 7.0, "3 s before the dial (%.2f door s)" % before_dial)

            check(in_order(seen_by_caller, [b"Q to Quit)", b"Beginning Callback Sequence....",
                                            b"Calling 555-1234", b"ATDT555-1234\r\n",
                                            b"Please enter the PASSWORD? ", b"Password correct.",
                                            b"Returning you to the BBS......"]),
                  "the caller saw the callback through to the way back to the BBS")

            drop_after = open(os.path.join(d, "EXITINFO.BBS"), "rb").read()
            check(len(drop_after) == len(drop_before), "the drop file keeps its length")
            changed = [i for i in range(min(len(drop_before), len(drop_after)))
                       if drop_before[i] != drop_after[i]]
            check(changed == [FLAGS_IN_DROP, SECURITY_IN_DROP],
                  "only the flags of set A and the level changed: %r" % changed)
            check(drop_after[FLAGS_IN_DROP:FLAGS_IN_DROP + 4] == bytes([0x43, 0x10, 0x00, 0x80]),
                  "flag A bit 0 set, the others as they were: %r" %
                  drop_after[FLAGS_IN_DROP:FLAGS_IN_DROP + 4])
            level = int.from_bytes(drop_after[SECURITY_IN_DROP:SECURITY_IN_DROP + 2], "little")
            check(level == 50, "level 50 (is %d)" % level)

            log = read_if_there(log_path)
            check(in_order(log, [b"Carrier dropped properly.\r\n",
                                 b"Validation successful, access upgraded.\r\n"]),
                  "log: %r" % log)
            check(b"Password Error" not in log, "the password was right the first time")
            if failures:
                show_run(d, out)
        finally:
            end_door(door)
            modem.stop()


run_callback()
sys.exit(1 if failures else 0)
