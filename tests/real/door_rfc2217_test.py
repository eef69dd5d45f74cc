#!/usr/bin/python3
"""One whole door run in a real process over a network serial port.

build/bin/rellavox runs in a temporary node directory (RELLAVOX.CFG for port 1, EXITINFO.BBS
of an ANSI caller at 2400 bps) with RELLAVOX_COM1 naming the modem stand-in's RFC 2217
port. The stand-in plays the caller's terminal and records what reaches it.
  1. Carrier stays up: the caller receives the coloured welcome banner with the password
     box and the selection prompt, and the door waits; then the stand-in drops carrier and
     the run ends with exit code 0.
  2. Carrier is already gone when the door starts sending: the first byte goes out, the
     loss is logged as "Carrier dropped during transmit cycle." and the exit code is 0.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

BIN = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def node_files(d, log_path):
    cfg = bytearray(652)
    struct.pack_into("<H", cfg, 524, 1)  # COM port 1
    cfg[528:528 + len(log_path)] = log_path.encode()
    open(os.path.join(d, "RELLAVOX.CFG"), "wb").write(cfg)
    drop = bytearray(702)
    struct.pack_into("<H", drop, 0, 2400)  # caller's speed
    user = 241

    def pstr(off, text, size):
        drop[off] = len(text)
        drop[off + 1:off + 1 + len(text)] = text.encode()[: size - 1]

    pstr(user + 0, "Ada Caller", 36)
    pstr(user + 36, "Springfield", 26)
    pstr(user + 78, "555-123-4567", 13)
    pstr(user + 91, "555-123-4567", 13)
    drop[user + 119] = 0x08  # ANSI terminal
    struct.pack_into("<H", drop, user + 132, 10)
    # Logged in just now with an hour to go, so the run waits for the caller's choice.
    drop[421:426] = time.strftime("%H:%M").encode()
    struct.pack_into("<H", drop, 435, 60)
    open(os.path.join(d, "EXITINFO.BBS"), "wb").write(drop)
    # The checks after the banner read the user file and the local list.
    open(os.path.join(d, "USERS.BBS"), "wb").write(b"")
    open(os.path.join(d, "LOCAL.LST"), "wb").write(b"555\r\n123\r\n")


class StandIn:
    def __init__(self, d, *args):
        self.record = os.path.join(d, "caller.bin")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "modem_standin.py"), "--mode", "caller",
             "--record", self.record, "--log", os.path.join(d, "standin.log"),
             "--timeout", "40", *args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode()
        assert line.startswith("PORT "), "the stand-in did not start: %r" % line
        self.port = int(line.split()[1])

    def control(self, text):
        self.proc.stdin.write((text + "\n").encode())
        self.proc.stdin.flush()

    def received(self):
        try:
            return open(self.record, "rb").read()
        except FileNotFoundError:
            return b""

    def stop(self):
        self.proc.kill()  # by its own pid
        self.proc.wait()


def start_door(d, port):
    env = dict(os.environ, RELLAVOX_COM1="rfc2217://127.0.0.1:%d" % port, TERM="dumb")
    return subprocess.Popen([os.path.join(BIN, "rellavox")], cwd=d, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)


def wait_for(pred, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if pred():
            return True
        time.sleep(0.02)
    return pred()


def show_run(d, out):
    """What the door printed and logged and what the stand-in saw, to tell a failure's cause."""
    print("door output: %r" % out[-400:])
    for name in ("door.log", "standin.log"):
        path = os.path.join(d, name)
        text = open(path, "rb").read() if os.path.exists(path) else b"(none)"
        print("%s: %r" % (name, text[-800:]))


def colour(fg):
    return b"\x1b[1m\x1b[%dm\x1b[40m" % fg


def run_with_carrier():
    with tempfile.TemporaryDirectory() as d:
        node_files(d, os.path.join(d, "door.log"))
        modem = StandIn(d)
        door = start_door(d, modem.port)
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
            if door.poll() is None:
                door.kill()
                door.wait()
            modem.stop()


def run_without_carrier():
    with tempfile.TemporaryDirectory() as d:
        log = os.path.join(d, "door.log")
        node_files(d, log)
        modem = StandIn(d, "--carrier", "0")
        door = start_door(d, modem.port)
        try:
            check(wait_for(lambda: door.poll() is not None, 15), "the run ended")
            check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
            time.sleep(0.2)
            check(modem.received() == b"\x1b",
                  "only the first byte went out: %r" % modem.received()[:40])
            text = open(log, "rb").read() if os.path.exists(log) else b""
            check(b"Carrier dropped during transmit cycle." in text, "log line: %r" % text)
        finally:
            if door.poll() is None:
                door.kill()
                door.wait()
            modem.stop()


run_with_carrier()
run_without_carrier()
sys.exit(1 if failures else 0)
