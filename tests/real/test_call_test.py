#!/usr/bin/python3
"""rellavox --test-call, the real program against rellavox-modem, the emulated modem on a
pseudo-terminal.

The node's modem is rellavox-modem (RELLAVOX_COM1 names its pty), in its factory state (echo
on), recording every command line it receives. A pty has no carrier signal, so the door
judges the call by the modem's result codes. Nobody answers there, so the dial ends in NO CARRIER
after the S7 seconds the initialisation string sets.
  1. rellavox --test-call 555-1234 sends the initialisation string and one dial line,
     ATDT555-1234, shows each answer, says the call did not go through, hangs up, and exits 1.
  2. A number on the built-in no-dial list (911) is not dialed: status 1, nothing sent.
  3. A number that is not one (555;ATZ) and --check --test-call are refused with status 2.
Afterwards the modem has received exactly one dial line, of that number; nothing was logged
and no callback history was written. Every wait is bounded.

    test_call_test.py BIN_DIR
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_run import check, config_record, failures, write_files  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))


def rellavox(node, device, *args):
    env = dict(os.environ, RELLAVOX_COM1=device)
    return subprocess.run([os.path.join(BIN, "rellavox"), *args], cwd=node, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)


def main():
    with tempfile.TemporaryDirectory() as node:
        write_files(node, {"RELLAVOX.CFG": config_record(
            port=1, init="ATE0V1S7=2", dial="ATDT", hang="ATH0", off="ATM0H1",
            log_file="door.log")})
        record = os.path.join(node, "modem.rec")
        modem = subprocess.Popen([os.path.join(BIN, "rellavox-modem"), "--record", record,
                                  "--timeout", "50"],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            device = modem.stdout.readline().decode().strip()
            check(device.startswith("/dev/"), "the modem's pty: %r" % device)

            p = rellavox(node, device, "--test-call", "555-1234")
            lines = p.stdout.splitlines()
            check(p.returncode == 1, "a call nobody answers exits 1 (was %d)" % p.returncode)
            for expected in ["test call: Initialization String: sent ATE0V1S7=2",
                             "test call:   answer OK",
                             "test call: Dial: sent ATDT555-1234",
                             "test call:   answer NO CARRIER",
                             "test call: a run judges the carrier by the modem's result codes "
                             "(--carrier auto)",
                             "test call: no carrier (by the modem's result code): the call did "
                             "not go through"]:
                check(expected in lines, "shown: %s" % expected)
            check(lines[-1:] == ["rellavox --test-call 555-1234: the call did not go through "
                                 "(NO CARRIER); hung up"], "the summary: %r" % lines[-1:])

            p = rellavox(node, device, "--test-call", "911")
            check(p.returncode == 1, "911 exits 1 (was %d)" % p.returncode)
            check("problem: test call: 911 matches the no-dial entry 911 of the built-in list: "
                  "it is never dialed, and nothing was sent to the modem" in p.stdout,
                  "911 is on the no-dial list: %r" % p.stdout)

            p = rellavox(node, device, "--test-call", "555;ATZ")
            check(p.returncode == 2 and "555;ATZ is not a number" in p.stderr,
                  "a number with a command in it is refused: %d %r" % (p.returncode, p.stderr))
            p = rellavox(node, device, "--check", "--test-call", "555-1234")
            check(p.returncode == 2, "--check does not make a test call (status %d)" % p.returncode)
        finally:
            modem.stdin.close()  # the modem writes its record and ends
            try:
                modem.wait(timeout=20)
            except subprocess.TimeoutExpired:
                modem.kill()  # by its own pid
                modem.wait()
        received = open(record).read().splitlines() if os.path.exists(record) else []
        dials = [l for l in received if l.upper().startswith("ATD")]
        check(dials == ["ATDT555-1234"], "exactly one dial, of that number: %r" % received)
        check(received[:1] == ["ATE0V1S7=2"], "the initialisation string first: %r" % received)
        check(not os.path.exists(os.path.join(node, "door.log")), "nothing was logged")
        check(not any(n.upper() == "RELLAVOX.HIS" for n in os.listdir(node)),
              "no callback history was written")


main()
sys.exit(1 if failures else 0)
