"""What the real-process door tests share: the node directory's files built byte by byte
from their layouts, the modem stand-in process, the installed rellavox-modem program,
starting build/bin/rellavox on it, a run of rellavox --check, and the checks' report.

The configuration record is 652 bytes (texts NUL-terminated in fixed fields, 16-bit numbers
little-endian); a user record is 158 bytes (texts with a length byte); the drop file
EXITINFO.BBS holds the caller's user record at offset 241, and every byte the door has no
business with gets a recognisable filler so that a test can see it is left alone.
"""
import os
import re
import struct
import subprocess
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


# Offsets and sizes of the configuration record's fields.
CONFIG_SIZE = 652
CONFIG_TEXTS = {"init": (44, 80), "dial": (124, 80), "hang": (204, 80), "special": (284, 80),
                "ld_string": (364, 80), "off": (444, 80), "log_file": (528, 80),
                "in_dial": (610, 14), "pcp_account": (624, 14), "pcp_pass": (638, 14)}
CONFIG_WORDS = {"val_sec": 40, "dupe": 42, "port": 524, "ld": 526, "pcp": 608}


def config_record(val_flags=(), **fields):
    """The record with the given fields; val_flags are the masks of flag sets A to D."""
    cfg = bytearray(CONFIG_SIZE)
    for i, mask in enumerate(val_flags):
        cfg[i * 10:i * 10 + len(mask)] = mask.encode()[:9]
    for name, value in fields.items():
        if name in CONFIG_WORDS:
            struct.pack_into("<h", cfg, CONFIG_WORDS[name], value)
        else:
            off, size = CONFIG_TEXTS[name]
            text = value.encode()
            assert len(text) < size, "%s does not fit its field" % name
            cfg[off:off + len(text)] = text
    return bytes(cfg)


USER_SIZE = 158
USER_IN_DROP = 241
FLAGS_IN_DROP = USER_IN_DROP + 120
SECURITY_IN_DROP = USER_IN_DROP + 132


def user_record(name, city, home, data, attributes=0, flags=(0, 0, 0, 0), security=0):
    rec = bytearray(USER_SIZE)

    def pstr(off, text, size):
        raw = text.encode()[:size - 1]
        rec[off] = len(raw)
        rec[off + 1:off + 1 + len(raw)] = raw

    pstr(0, name, 36)
    pstr(36, city, 26)
    pstr(78, home, 13)
    pstr(91, data, 13)
    rec[119] = attributes
    rec[120:124] = bytes(flags)
    struct.pack_into("<H", rec, 132, security)
    return bytes(rec)


def drop_file(user, baud=2400, time_limit=60):
    """EXITINFO.BBS of a caller logged in this minute, so the door waits for their keys."""
    drop = bytearray((0xA5 ^ (i & 0x3F)) for i in range(702))
    struct.pack_into("<H", drop, 0, baud)
    drop[USER_IN_DROP:USER_IN_DROP + USER_SIZE] = user
    drop[421:426] = time.strftime("%H:%M").encode()
    struct.pack_into("<H", drop, 435, time_limit)
    return bytes(drop)


def write_files(d, files):
    for name, content in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(content)


def callback_node(d, log_path, init="ATZ", off="ATH1", drop=None, **record):
    """A node whose caller, Ada Caller of Springfield (level 10; home 217-555-1234, data
    404-555-9876; `record` adds attributes or flags to her user record), is called back at
    home, 217 555 being a local exchange (LOCAL.LST): the configuration (validation to level
    50 with flag A, COM port 1, the Initialization and Off Hook strings init and off, ATH0
    and ATDT; the log at log_path), her USERS.BBS record, and the drop file: `drop` (its name
    and bytes), else EXITINFO.BBS with her record. Returns the drop file's bytes."""
    caller = user_record("Ada Caller", "Springfield", "217-555-1234", "404-555-9876",
                         security=10, **record)
    drop_name, drop_bytes = drop or ("EXITINFO.BBS", drop_file(caller))
    write_files(d, {"RELLAVOX.CFG": config_record(val_flags=("X???????",), val_sec=50, port=1,
                                                  init=init, off=off, hang="ATH0", dial="ATDT",
                                                  log_file=log_path),
                    drop_name: drop_bytes, "USERS.BBS": caller, "LOCAL.LST": b"217\r\n555\r\n"})
    return drop_bytes


def colour(fg):
    """The door's colour sequence: bold, the foreground, black background."""
    return b"\x1b[1m\x1b[%dm\x1b[40m" % fg


class StandIn:
    """tests/real/modem_standin.py in its own process, recording what reaches the caller."""

    def __init__(self, d, *args, timeout=40):
        self.record = os.path.join(d, "caller.bin")
        self.log_path = os.path.join(d, "standin.log")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "modem_standin.py"), "--record", self.record,
             "--log", self.log_path, "--timeout", str(timeout), *args],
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

    def log(self):
        try:
            return open(self.log_path, encoding="latin-1").read().splitlines()
        except FileNotFoundError:
            return []

    def stop(self):
        self.proc.kill()  # by its own pid
        self.proc.wait()


def collect(read, into):
    """Appends what read() returns to `into` until it returns nothing, in a thread of its own."""
    def loop():
        while True:
            try:
                chunk = read()
            except OSError:
                return
            if not chunk:
                return
            into.extend(chunk)
    t = threading.Thread(target=loop, daemon=True)
    t.start()
    return t


class ModemProgram:
    """The installed rellavox-modem program in its own process, with `args` (--call: its
    standard input and output are the caller on line; --answer: the caller at home, whose
    modem answers the door's call; --link PATH: its pty named at PATH as well). Once built,
    it has printed its pty's path (`device`), the pty and any link being there; `seen`
    gathers what its terminal shows. end() closes its standard input, which ends it."""

    def __init__(self, bin_dir, *args, timeout):
        self.process = subprocess.Popen([os.path.join(bin_dir, "rellavox-modem"), *args,
                                         "--timeout", str(timeout)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        self.pid = self.process.pid
        self.device = self.process.stdout.readline().decode().strip()
        self.seen = bytearray()
        collect(lambda: os.read(self.process.stdout.fileno(), 4096), self.seen)

    def type(self, data):
        """Bytes typed at the modem program's terminal."""
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def end(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class PortHolder:
    """Another program that holds `path` open for reading and writing, as a program using the
    port would, until release(). `opened`: it did open it."""

    def __init__(self, path):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-c", "import os, sys\n"
             "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
             "print('open', flush=True)\nsys.stdin.read()", path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.pid = self.process.pid
        self.opened = self.process.stdout.readline().strip() == "open"

    def release(self):
        self.process.stdin.close()  # it ends when its standard input closes
        self.process.wait(timeout=10)


def password_in_box(seen):
    """The password the door's banner shows in its box among `seen`, checked to be there;
    ???? when it is not."""
    box = re.search(rb"PASSWORD -------->\S* ([A-Z]{4}) ", bytes(seen))
    check(box is not None, "the banner showed the password box")
    return box.group(1) if box else b"????"


def kept_demo_node(bin_dir):
    """The node directory the demo leaves (rellavox-demo --fast --keep local), for the caller
    to remove; None, after a failed check, when the demo names none."""
    demo = subprocess.run([os.path.join(bin_dir, "rellavox-demo"), "--fast", "--keep", "local"],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
    m = re.search(r"^node directory\s+(\S+)$", demo.stdout, re.M)
    check(m is not None, "the demo names the node directory it keeps")
    return m.group(1) if m else None


def run_check(bin_dir, args, device, cwd=None):
    """rellavox --check ARGS with COM port 1 at `device` (None: RELLAVOX_COM1 unset), bounded:
    its exit status, the lines of its standard output and its standard error."""
    env = dict(os.environ)
    env.pop("RELLAVOX_COM1", None)
    if device is not None:
        env["RELLAVOX_COM1"] = device
    p = subprocess.run([os.path.join(bin_dir, "rellavox"), "--check"] + args, cwd=cwd, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
    return p.returncode, p.stdout.splitlines(), p.stderr


def start_door(bin_dir, d, port, program="rellavox", **extra_env):
    env = dict(os.environ, RELLAVOX_COM1="rfc2217://127.0.0.1:%d" % port, TERM="dumb",
               **extra_env)
    return subprocess.Popen([os.path.join(bin_dir, program)], cwd=d, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)


def wait_for(pred, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if pred():
            return True
        time.sleep(0.02)
    return pred()


def read_if_there(path):
    """The file's bytes; none when it is not there (a log the run has not written)."""
    return open(path, "rb").read() if os.path.exists(path) else b""


def end_door(door):
    """A door still running after a test (one that failed) is killed, by its own pid."""
    if door.poll() is None:
        door.kill()
        door.wait()


def show_run(d, out):
    """What the door printed and logged and what the stand-in saw, to tell a failure's cause."""
    print("door output: %r" % out[-400:])
    for name in ("door.log", "standin.log"):
        path = os.path.join(d, name)
        text = open(path, "rb").read() if os.path.exists(path) else b"(none)"
        print("%s: %r" % (name, text[-800:]))


class PtyPort:
    """A pseudo-terminal as COM1: the test keeps both ends and reads what the door sends."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.before = termios.tcgetattr(self.slave)
        self.seen = bytearray()
        self.lock = threading.Lock()
        self.reading = True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while self.reading:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.seen += data

    def received(self):
        with self.lock:
            return bytes(self.seen)

    def settings(self):
        """The port's settings as they are now (compare with before)."""
        return termios.tcgetattr(self.slave)

    def close(self):
        self.reading = False
        os.close(self.slave)
        os.close(self.master)


def call_back_on_dial_line(door, modem, on_callers_line, pick, where):
    """A two-line callback as the caller lives it: the selection on their own line (whose
    bytes gather in on_callers_line; pick(key) sends a key there, `where` names it), the
    password read off the banner, number 1 picked, the announcement, the call on `modem`
    (a ModemProgram with --answer) and the password typed there. Waits for the run to end
    (killing the door if it does not) and ends the modem program. Returns the door's
    standard error."""
    try:
        check(wait_for(lambda: b"Select number for callback?" in on_callers_line, 20),
              "the caller sees the selection on " + where)
        password = password_in_box(on_callers_line)
        pick(b"1")
        check(wait_for(lambda: b"the BBS will call your modem" in on_callers_line, 20),
              "the caller is told on %s that the BBS calls their modem" % where)
        check(wait_for(lambda: b"Please enter the PASSWORD? " in modem.seen, 70),
              "called back on the modem, the caller is asked for the password")
        modem.type(password + b"\r")
        check(wait_for(lambda: door.poll() is not None, 40), "the run ended")
    finally:
        if door.poll() is None:
            door.kill()  # by its own pid
        door.wait()
        errors = door.stderr.read().decode(errors="replace")
        modem.end()
    return errors


def validated_on_two_lines(d, door, on_call, on_callers_line, where):
    """What a validated two-line run leaves: exit 0, the log's validation, MODUSER.DAT with
    level 50 and flag A, "Password correct." on the call and the password prompt never on
    the caller's own line, which is told the outcome and goes back to the BBS. Returns the
    log."""
    check(door.returncode == 0, "exit code 0 (was %r)" % door.returncode)
    log = read_if_there(os.path.join(d, "door.log"))
    print(log.decode(errors="replace"))
    check(b"Validation successful, access upgraded." in log, "the caller was validated")
    moduser = os.path.join(d, "MODUSER.DAT")
    check(read_if_there(moduser) == b"0\n50\n50\nA\n", "MODUSER.DAT holds the new level and flag A")
    check(b"Password correct." in on_call, "the call got \"Password correct.\"")
    check(b"Please enter the PASSWORD?" not in on_callers_line,
          "the password was asked on the call only")
    check(wait_for(lambda: b"Returning you to the BBS......" in on_callers_line, 5) and
          b"your account is upgraded" in on_callers_line,
          "the caller is told on %s that the account is upgraded, then back to the BBS" % where)
    return log
