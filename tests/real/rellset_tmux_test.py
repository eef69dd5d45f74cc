#!/usr/bin/python3
"""rellset in a real terminal: tmux on its own socket, 80 x 25, in a temporary directory.

Real key sequences go in (F1, PgUp and the arrows as the terminal sends them), the screen is
read back with capture-pane, and the configuration file's bytes are checked afterwards. One
run per way out (ESC, F1, F2 then F1), a terminal that starts too small, a terminal it cannot
draw on (TERM=dumb), a start without a terminal, and a configuration shared through a link beside a second
spelling. Every wait is for what the test expects to see (a text, the cursor, the exit
status, the keys taken in), and bounded.
"""
import array
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

BIN = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN", "build/bin")
RELLSET = os.path.abspath(os.path.join(BIN, "rellset"))
SIZE = 652
failures = []
DEADLINE = time.time() + 70  # the whole script stays well inside its 90 s


def bounded(timeout):
    return max(0.0, min(timeout, DEADLINE - time.time()))


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def record(**f):
    """The 652-byte record from a few fields (the rest zero)."""
    b = bytearray(SIZE)

    def text(off, width, s):
        s = s.encode("latin-1")
        assert len(s) < width
        b[off:off + len(s)] = s

    def word(off, v):
        b[off:off + 2] = struct.pack("<h", v)

    for i, mask in enumerate(f.get("flags", [])):
        text(i * 10, 10, mask)
    word(40, f.get("val_sec", 0))
    word(42, f.get("dupe", 0))
    for name, off in (("init", 44), ("dial", 124), ("hang", 204), ("special", 284),
                      ("ld_string", 364), ("off", 444), ("log", 528)):
        text(off, 80, f.get(name, ""))
    word(524, f.get("port", 0))
    word(526, f.get("ld", 0))
    word(608, f.get("pcp", 0))
    for name, off in (("in_dial", 610), ("account", 624), ("password", 638)):
        text(off, 14, f.get(name, ""))
    return bytes(b)


class Session:
    def __init__(self, workdir, cols=80, rows=25, term=None):
        self.sock = "rellset-test-%d-%d" % (os.getpid(), int(time.time() * 1000) % 100000)
        self.workdir = workdir
        self.status = os.path.join(workdir, ".status")
        program = RELLSET if term is None else "env TERM=%s %s" % (term, RELLSET)
        cmd = "%s; echo $? > %s; sleep 60" % (program, self.status)
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(cols), "-y", str(rows),
                  "-c", workdir, "-s", "t", cmd, env=env)

    def tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-L", self.sock] + list(args), env=env, check=False,
                              capture_output=True, text=True, timeout=10)

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def text(self, s):
        self.tmux("send-keys", "-t", "t", "-l", s)

    def screen(self):
        rows = self.tmux("capture-pane", "-p", "-t", "t").stdout.split("\n")
        return [r.ljust(80) for r in rows]

    def cursor(self):
        out = self.tmux("display-message", "-p", "-t", "t", "#{cursor_x} #{cursor_y}").stdout
        x, y = out.split()
        return int(x) + 1, int(y) + 1  # as screen column and row from 1

    def wait_for(self, pred, what, timeout=8.0):
        end = time.time() + bounded(timeout)
        while time.time() < end:
            rows = self.screen()
            if pred(rows):
                return rows
            time.sleep(0.05)
        check(False, "timed out waiting for " + what + ":\n" + "\n".join(self.screen()))
        return self.screen()

    def wait_cursor(self, pos, what, timeout=3.0):
        end = time.time() + bounded(timeout)
        while time.time() < end:
            if self.cursor() == pos:
                return True
            time.sleep(0.05)
        check(False, "cursor not at %s for %s (at %s)" % (pos, what, self.cursor()))
        return False

    def exit_status(self, timeout=8.0):
        end = time.time() + bounded(timeout)
        while time.time() < end:
            if os.path.exists(self.status):
                with open(self.status) as f:
                    s = f.read().strip()
                if s:
                    return int(s)
            time.sleep(0.05)
        check(False, "rellset did not end")
        return None

    def keys_taken(self, what, timeout=8.0):
        """Waits until rellset has read every byte typed so far: the pane's terminal holds no
        input for it any more."""
        tty = self.tmux("display-message", "-p", "-t", "t", "#{pane_tty}").stdout.strip()
        fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            end = time.time() + bounded(timeout)
            while time.time() < end:
                waiting = array.array("i", [0])
                fcntl.ioctl(fd, termios.FIONREAD, waiting)
                if waiting[0] == 0:
                    return True
                time.sleep(0.02)
        finally:
            os.close(fd)
        check(False, "rellset did not read " + what)
        return False

    def close(self):
        self.tmux("kill-server")


def field_cell(x, y):
    """Screen column and row of a place in the form area."""
    return x + 4, y + 1


def form_up(rows):
    return len(rows) >= 25 and "Version 1.0" in rows[0] and "F1 to SAVE and EXIT" in rows[24]


def run(name, body, cols=80, rows=25, setup=None, term=None):
    workdir = tempfile.mkdtemp(prefix="rellset-tmux-")
    s = None
    try:
        if setup:
            setup(workdir)
        s = Session(workdir, cols, rows, term)
        body(s, workdir)
    except Exception as e:  # a broken step fails this run, not the others
        check(False, "%s: %r" % (name, e))
    finally:
        if s:
            s.close()
        shutil.rmtree(workdir, ignore_errors=True)


def read(workdir, name="rellavox.cfg"):
    with open(os.path.join(workdir, name), "rb") as f:
        return f.read()


def new_file_edited_and_saved_with_f1(s, workdir):
    rows = s.wait_for(lambda r: "creating one...." in "\n".join(r), "the creation message")
    check(rows[0].startswith(" RELLAVOX Configuration file not found, creating one...."),
          "creation message at the top: %r" % rows[0])
    s.wait_for(form_up, "the form")
    check(read(workdir) == bytes(SIZE), "new file is 652 zero bytes")
    notice = "New file: needs COM Port, SEC Level, Init, Hangup, Dialing, Off Hook"
    rows = s.wait_for(lambda r: len(r) > 23 and notice in r[23], "the new file's notice")
    check(rows[23][4:4 + len(notice)] == notice,
          "the form's last row says the file is new and what a run needs: %r" % rows[23])
    s.wait_cursor(field_cell(25, 2), "field 1")
    s.text("2")
    s.keys("Enter")                   # COM port 2
    s.keys("Space", "Enter")          # Allow LD? YES
    s.keys("Enter")                   # Allow PC Pursuit? NO
    s.wait_cursor(field_cell(25, 5), "field 4")
    s.text("123")
    s.keys("Enter")                   # level 123
    s.keys("y", "Enter")              # Allow DUPE? YES
    s.wait_cursor(field_cell(10, 7), "the log field")
    s.text("/var/log/rv.log")
    s.keys("Enter")
    s.text("X-?x")
    s.keys("Down")                    # flag A
    s.wait_cursor(field_cell(27, 9), "flag B")
    s.keys("PgUp")                    # back to flag A ...
    s.wait_cursor(field_cell(15, 9), "flag A again")
    s.keys("Right", "Right", "Left")  # ... over X and -, back onto -
    s.text("+")
    s.keys("Enter")                   # flag A becomes X+?x
    s.keys("Enter", "Enter", "Enter")  # flags B to D
    s.wait_cursor(field_cell(5, 12), "the initialisation string")
    s.text("ATZ")
    s.keys("PgDn")
    s.text("ATH0")
    s.keys("Enter")
    s.text("ATDT")
    s.keys("Enter")
    s.wait_cursor(field_cell(5, 18), "the long-distance prefix")
    left = "New file: needs Off Hook"
    rows = s.wait_for(lambda r: r[23][4:74].rstrip() == left, "the row naming what is left")
    check(rows[23][4:74].rstrip() == left, "the new file's row follows what is still empty: %r"
          % rows[23])
    s.keys("F1")
    rows = s.wait_for(lambda r: "NEW DATA SAVED... EXITING" in r[12], "the saved message")
    check(rows[12][30:55] == "NEW DATA SAVED... EXITING", "saved message at column 31")
    check(s.exit_status() == 0, "exit status 0 after F1")
    # Leaving PC Pursuit at NO puts twelve spaces into its three texts.
    want = record(port=2, ld=1, val_sec=123, dupe=1, log="/var/log/rv.log",
                  flags=["X+?x"], init="ATZ", hang="ATH0", dial="ATDT", **TWELVE)
    got = read(workdir)
    check(got == want, "file after F1: %r" % got)
    # A new file is for owner and group only, less the umask (022 here).
    mode = os.stat(os.path.join(workdir, "rellavox.cfg")).st_mode & 0o777
    check(mode == 0o640, "new file is 0640: %o" % mode)


def shared_file_through_a_link(s, workdir):
    """Nodes share one configuration through a link, readable by the BBS's account; a
    second spelling lies beside it."""
    s.wait_for(form_up, "the form")
    notice = "RELLAVOX.CFG and rellavox.cfg are both here: using RELLAVOX.CFG"
    # The notice is drawn with the form's last row, which may come a moment after the rest.
    rows = s.wait_for(lambda r: notice in r[23], "the second-spelling notice")
    check(rows[23][4:4 + len(notice)] == notice, "second spelling named: %r" % rows[23])
    check(rows[2][28:30] == "1 ", "the linked file is edited: %r" % rows[2])
    s.wait_cursor(field_cell(25, 2), "field 1")
    s.text("2")
    s.keys("Enter")
    s.keys("F1")
    s.wait_for(lambda r: "NEW DATA SAVED... EXITING" in r[12], "the saved message")
    check(s.exit_status() == 0, "exit status 0")
    link = os.path.join(workdir, "RELLAVOX.CFG")
    target = os.path.join(workdir, "shared", "RELLAVOX.CFG")
    check(os.path.islink(link), "the link is still a link")
    check(read(workdir, "shared/RELLAVOX.CFG") == record(port=2), "the shared file is saved")
    mode = os.stat(target).st_mode & 0o777
    check(mode == 0o644, "the shared file keeps its mode: %o" % mode)
    check(read(workdir) == record(port=4), "the other spelling is untouched")
    check(os.listdir(os.path.join(workdir, "shared")) == ["RELLAVOX.CFG"], "no temporary left")


def long_file_left_with_esc(s, workdir):
    s.wait_for(form_up, "the form")
    s.text("4")  # typed, then abandoned
    s.keys("Escape")
    rows = s.wait_for(lambda r: "NEW DATA NOT SAVED... EXITING" in r[12], "the not-saved message")
    check(rows[12][26:55] == "NEW DATA NOT SAVED... EXITING", "not-saved message at column 27")
    check(s.exit_status() == 0, "exit status 0 after ESC")
    check(read(workdir, "RELLAVOX.CFG") == LONG_FILE, "700-byte file unchanged after ESC")
    check(sorted(os.listdir(workdir)) == [".status", "RELLAVOX.CFG"], "no second file made")


TWELVE = dict(in_dial=" " * 12, account=" " * 12, password=" " * 12)
LONG_FILE = record(port=1, init="AT&F", log="C:\\LOG FILE", pcp=0) + b"Z" * 48


def redraw_with_f2_then_save(s, workdir):
    s.wait_for(form_up, "the form")
    for _ in range(10):
        s.keys("Enter")
    s.wait_cursor(field_cell(5, 12), "the initialisation string")
    s.text("ATQ0 ")
    s.keys("F2")  # taken, the form drawn anew, editing from field 1
    s.wait_cursor(field_cell(25, 2), "field 1 after F2")
    rows = s.screen()
    check(rows[12][8:16] == "ATQ0    ", "value drawn anew after F2: %r" % rows[12])
    s.keys("F1")
    s.wait_for(lambda r: "NEW DATA SAVED... EXITING" in r[12], "the saved message")
    check(s.exit_status() == 0, "exit status 0")
    want = bytearray(record(port=1, init="ATQ0", log="C:\\LOG FILE", **TWELVE))
    want[528 + 6] = 0  # F1 cuts the log path at its space; the bytes behind stay
    check(read(workdir) == bytes(want), "file after F2 and F1: %r" % read(workdir))


def too_small_then_enlarged(s, workdir):
    s.wait_for(lambda r: "needs a terminal of 80 x 25" in "\n".join(r), "the size notice")
    s.text("9")  # typed while the form cannot be seen: dropped
    s.keys_taken("the 9")
    s.tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
    s.wait_for(form_up, "the form after the resize")
    s.wait_cursor(field_cell(25, 2), "field 1")
    rows = s.screen()
    check(rows[2][28:30] == "1 ", "the COM port as stored: %r" % rows[2])
    s.keys("F1")
    check(s.exit_status() == 0, "exit status 0")
    check(read(workdir) == record(port=1), "the dropped key changed nothing")


def too_small_left_with(key):
    """ESC or Ctrl-C gets out of a terminal too small for the form: nothing written, status 1,
    the main screen back with the reason on it."""
    def body(s, workdir):
        # The notice is drawn a row at a time: the whole of it is there once its end is.
        rows = s.wait_for(lambda r: "needs a terminal of 80 x 25" in joined(r) and
                          "without saving." in joined(r), "the whole notice")
        words = " ".join(r.strip() for r in rows).split()
        check("resize-window" in words and "80" in words, "says how to get 80 x 25: %r" % rows)
        for r in rows:  # no word is cut at the narrow width
            for w in r.split():
                check(w in NOTICE_WORDS, "word broken at the line end: %r in %r" % (w, r))
        s.keys("F1")  # does not save unseen, does not leave
        s.text("q")
        s.keys_taken("F1 and q")
        check(not os.path.exists(s.status), "F1 and q do not leave")
        s.keys(key)
        check(s.exit_status() == 1, "exit status 1 after %s" % key)
        rows = s.wait_for(lambda r: "left while the terminal was too small" in "".join(
            x.rstrip() for x in r), "the reason on the main screen")
        check(not any("needs a terminal" in r for r in rows), "the notice is gone: %r" % rows)
        check(read(workdir) == record(port=1), "nothing written")
    return body


def joined(rows):
    return " ".join(r.strip() for r in rows)


NOTICE_WORDS = set(
    "This program needs a terminal of 80 x 25; this one is 30 x 12. Enlarge the window, or "
    "ask for 80 x 25: in xterm and its kin printf '\\e[8;25;80t' (or resize -s 25 80), in tmux "
    "tmux resize-window -x 80 -y 25, in screen C-a :height 25. ESC or Ctrl-C leaves rellset "
    "without saving.".split())


def arguments():
    """--help and --version print and exit 0; any other argument prints the usage and exits 2
    without creating a file."""
    d = tempfile.mkdtemp(prefix="rellset-args-")
    try:
        for args, status, stream, text in (
                (["--help"], 0, "stdout", "usage: rellset"),
                (["--version"], 0, "stdout", "rellset 1.0.0"),
                (["--bogus"], 2, "stderr", "unknown argument '--bogus'"),
                (["rellavox.cfg"], 2, "stderr", "usage: rellset")):
            p = subprocess.run([RELLSET] + args, cwd=d, stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=10)
            check(p.returncode == status, "%s: exit %d, want %d" % (args, p.returncode, status))
            check(text in getattr(p, stream), "%s: %r on %s" % (args, text, stream))
        check(os.listdir(d) == [], "arguments never create a file")
    finally:
        shutil.rmtree(d, ignore_errors=True)


def terminal_it_cannot_draw_on(s, workdir):
    rows = s.wait_for(lambda r: "cannot draw" in "\n".join(r), "the refusal")
    check("rellset cannot draw its form on this terminal (TERM=dumb)." in rows[0],
          "says it cannot draw: %r" % rows[0])
    s.keys("Escape")  # nothing is waiting for keys
    check(s.exit_status() == 1, "exit status 1 on a terminal it cannot draw on")
    check(os.listdir(workdir) == [".status"], "no file made on such a terminal")


def main():
    if not os.access(RELLSET, os.X_OK) or shutil.which("tmux") is None:
        print("rellset or tmux missing")
        return 1
    os.umask(0o022)
    run("new file, F1", new_file_edited_and_saved_with_f1)

    def shared(d):
        os.mkdir(os.path.join(d, "shared"))
        target = os.path.join(d, "shared", "RELLAVOX.CFG")
        with open(target, "wb") as f:
            f.write(record(port=1))
        os.chmod(target, 0o644)
        os.symlink("shared/RELLAVOX.CFG", os.path.join(d, "RELLAVOX.CFG"))
        with open(os.path.join(d, "rellavox.cfg"), "wb") as f:
            f.write(record(port=4))
    run("shared file, two spellings, F1", shared_file_through_a_link, setup=shared)

    def long_file(d):
        with open(os.path.join(d, "RELLAVOX.CFG"), "wb") as f:
            f.write(LONG_FILE)
    run("long file, ESC", long_file_left_with_esc, setup=long_file)

    def one_port(d):
        with open(os.path.join(d, "rellavox.cfg"), "wb") as f:
            f.write(record(port=1, log="C:\\LOG FILE"))
    run("F2 redraw, F1", redraw_with_f2_then_save, setup=one_port)

    def port_only(d):
        with open(os.path.join(d, "rellavox.cfg"), "wb") as f:
            f.write(record(port=1))
    run("too small", too_small_then_enlarged, cols=60, rows=20, setup=port_only)

    run("too small, ESC", too_small_left_with("Escape"), cols=30, rows=12, setup=port_only)
    run("too small, Ctrl-C", too_small_left_with("C-c"), cols=30, rows=12, setup=port_only)
    arguments()

    run("TERM=dumb", terminal_it_cannot_draw_on, term="dumb")

    # Without a terminal: a plain message and nothing else.
    d = tempfile.mkdtemp(prefix="rellset-tmux-")
    try:
        p = subprocess.run([RELLSET], cwd=d, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=10)
        check(p.returncode == 1, "exit status 1 without a terminal")
        check(b"needs a terminal" in p.stderr, "says it needs a terminal: %r" % p.stderr)
        check(os.listdir(d) == [], "no file made without a terminal")
    finally:
        shutil.rmtree(d, ignore_errors=True)

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
