#!/usr/bin/python3
"""The real door stopped by SIGTERM, SIGHUP and SIGINT, in a real process.

  1. Over a network serial port (the modem stand-in in --mode callback, the door in time
     lapse): SIGTERM while the modem is off hook for the 35-second wait. The door drops
     DTR, raises it again and sends the hang-up string, so the modem is on hook again; no
     dial follows; the log says "Door stopped by SIGTERM."; exit code 128 + 15; the drop
     file is untouched.
  2. On a pseudo-terminal as the serial port, the caller at the selection prompt: SIGINT
     ends the run with exit code 128 + 2 and the log line, and the port's settings are the
     ones it had before the door opened it (the door never hangs up on close: HUPCL off).
  3. The same, with two signals at once (SIGHUP and SIGTERM delivered together after a
     SIGSTOP/SIGCONT): the second ends the program at once, by the signal, and the port's
     settings are still put back.
"""
import os
import signal
import sys
import tempfile
import termios

from door_run import PtyPort, StandIn, callback_node, check, config_record, drop_file, end_door, \
    failures, read_if_there, show_run, start_door, user_record, wait_for, write_files

BIN = os.path.abspath(sys.argv[1])


def in_the_wait_before_the_dial():
    with tempfile.TemporaryDirectory() as d:
        log_path = os.path.join(d, "door.log")
        drop_before = callback_node(d, log_path, attributes=0x08)
        modem = StandIn(d, "--mode", "callback", timeout=60)
        door = start_door(BIN, d, modem.port, "rellavox_time_lapse", RELLAVOX_TIME_LAPSE="10")
        try:
            off_hook = wait_for(lambda: "at ATH1" in modem.log() or door.poll() is not None, 40)
            check(off_hook and door.poll() is None, "the door took the modem off hook and waits")
            door.send_signal(signal.SIGTERM)
            check(wait_for(lambda: door.poll() is not None, 30), "the run ended")
            check(door.returncode == 128 + signal.SIGTERM,
                  "exit code 143 (was %r)" % door.returncode)
            lines = modem.log()
            after = [l for l in lines[lines.index("at ATH1") + 1:]
                     if l.startswith("at ") or l[:4] in ("dtr ", "rts ")] if off_hook else []
            check(after == ["dtr 0", "rts 0", "dtr 1", "rts 1", "at ATH0"],
                  "DTR dropped and raised, then the hang-up string, no dial: %r" % after)
            log = read_if_there(log_path)
            check(log == b"Carrier dropped properly.\r\nDoor stopped by SIGTERM.\r\n",
                  "log: %r" % log)
            drop_after = open(os.path.join(d, "EXITINFO.BBS"), "rb").read()
            check(drop_after == drop_before, "the drop file is untouched")
            if failures:
                show_run(d, door.stdout.read() if door.poll() is not None else b"")
        finally:
            end_door(door)
            modem.stop()


def selection_node(d, log_path):
    caller = user_record("Ada Caller", "Springfield", "555-123-4567", "555-123-4567",
                         attributes=0x08, security=10)
    write_files(d, {"RELLAVOX.CFG": config_record(port=1, log_file=log_path),
                    "EXITINFO.BBS": drop_file(caller), "USERS.BBS": b"",
                    "LOCAL.LST": b"555\r\n123\r\n"})


def at_the_selection_prompt(signals):
    """Stops the door at the selection prompt with these signals, all delivered at once."""
    with tempfile.TemporaryDirectory() as d:
        log_path = os.path.join(d, "door.log")
        selection_node(d, log_path)
        port = PtyPort()
        env = dict(os.environ, RELLAVOX_COM1=port.path, TERM="dumb")
        import subprocess
        door = subprocess.Popen([os.path.join(BIN, "rellavox")], cwd=d, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        try:
            prompt = wait_for(lambda: b"Q to Quit)" in port.received() or door.poll() is not None,
                              20)
            check(prompt and door.poll() is None, "the door waits at the selection prompt")
            raw = port.settings()
            check(raw != port.before, "the door switched the port to its own settings")
            if len(signals) == 1:
                door.send_signal(signals[0])
            else:
                door.send_signal(signal.SIGSTOP)
                for s in signals:
                    door.send_signal(s)
                door.send_signal(signal.SIGCONT)
            check(wait_for(lambda: door.poll() is not None, 20), "the run ended")
            name = "+".join(signal.Signals(s).name for s in signals)
            if len(signals) == 1:
                check(door.returncode == 128 + signals[0],
                      "%s: exit code %d (was %r)" % (name, 128 + signals[0], door.returncode))
                log = read_if_there(log_path)
                check(log == b"Door stopped by %s.\r\n" % name.encode(), "log: %r" % log)
            else:
                check(door.returncode is not None and door.returncode < 0,
                      "%s: the second signal ended the program at once (exit %r)" %
                      (name, door.returncode))
            expected = list(port.before)
            expected[2] &= ~termios.HUPCL
            after = port.settings()
            check(after[:6] == expected[:6] and after[6] == expected[6],
                  "%s: the port's settings are back as they were: %r, expected %r" %
                  (name, after[:4], expected[:4]))
            if failures:
                show_run(d, door.stdout.read() if door.poll() is not None else b"")
        finally:
            end_door(door)
            port.close()


in_the_wait_before_the_dial()
at_the_selection_prompt([signal.SIGINT])
at_the_selection_prompt([signal.SIGHUP, signal.SIGTERM])
sys.exit(1 if failures else 0)
