#!/usr/bin/python3
"""What the door leaves in a real terminal, and its arguments, from the real binaries.

In tmux (its own socket, 80 x 25) the door runs on a pseudo-terminal line (an echoing far
end) in a node directory without USERS.BBS: after it ends, the main screen is back and still
shows the last local screen with "USERS.BBS file not found, Aborting....", the notice that the
line has no carrier signal (drawn over by the banner during the run), and the reason on
standard error naming the directory searched. Then --help and --version of the three
programs, the door ignoring other arguments, and its standard-error reasons when the
configuration is missing or cannot be read. Every wait is bounded.

    door_screen_tmux_test.py BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_run  # noqa: E402
from door_run import check  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
HERE = os.path.dirname(os.path.abspath(__file__))


def tmux(sock, *args):
    return subprocess.run(["tmux", "-L", sock, "-f", "/dev/null"] + list(args), check=False,
                          capture_output=True, text=True, timeout=10)


def pane_text(sock):
    return "".join(r.rstrip() for r in tmux(sock, "capture-pane", "-p", "-J", "-t", "t")
                   .stdout.split("\n"))


def last_screen_stays(work):
    node = os.path.join(work, "node")
    os.mkdir(node)
    caller = door_run.user_record("Ada Lovelace", "Urbana, IL", "217-555-1234",
                                  "312-555-9876", security=10)
    door_run.write_files(node, {
        "RELLAVOX.CFG": door_run.config_record(port=1, init="ATZ", dial="ATDT", hang="ATH0"),
        "EXITINFO.BBS": door_run.drop_file(caller),
        "LOCAL.LST": b"217\r\n555\r\n",
    })
    pty_file = os.path.join(work, "pty")
    modem = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "pty_echo_modem.py"),
                              pty_file, "20"])
    sock = "rellavox-screen-%d" % os.getpid()
    try:
        if not door_run.wait_for(lambda: os.path.exists(pty_file), 5):
            check(False, "the pty far end did not start")
            return
        pty = open(pty_file).read().strip()
        status = os.path.join(work, "status")
        cmd = "RELLAVOX_COM1=%s %s/rellavox; echo $? > %s; sleep 30" % (pty, BIN, status)
        tmux(sock, "new-session", "-d", "-x", "80", "-y", "25", "-c", node, "-s", "t",
             "env TERM=xterm-256color LANG=C.UTF-8 sh -c '%s'" % cmd)
        ended = door_run.wait_for(lambda: os.path.exists(status) and open(status).read(), 15)
        check(ended, "the door ended")
        if not ended:
            return
        check(open(status).read().strip() == "2", "exit status 2 without USERS.BBS")
        alt = tmux(sock, "display", "-p", "-t", "t", "#{alternate_on}").stdout.strip()
        check(alt == "0", "main screen back after exit")
        text = pane_text(sock)
        needs = ("RELLAVOX.CFG still needs Off Hook String: set them with rellset (rellavox "
                 "--check tells more)")
        check(text.count(needs) >= 1, "the missing setting is named on standard error")
        for want in ("USERS.BBS file not found, Aborting....",
                     "rellavox: " + needs,
                     "rellavox: COM Port 1 has no carrier signal (a pty, or a network port "
                     "that reports none): the door judges the carrier by the modem's result "
                     "codes",
                     "rellavox: no USERS.BBS (in any letter case) in %s" % node):
            check(want in text, "after exit the terminal shows %r" % want)
        check(text.find("USERS.BBS file not found") < text.find("rellavox: no USERS.BBS"),
              "the reason comes below the last screen")
    finally:
        tmux(sock, "kill-server")
        modem.kill()  # by its own pid
        modem.wait()


def blank_configuration_says_what_it_needs(work):
    """A configuration as rellset creates it: the local screen and standard error name every
    setting a run needs, and the run ends at the port as before (exit status 4)."""
    node = os.path.join(work, "blank")
    os.mkdir(node)
    door_run.write_files(node, {"RELLAVOX.CFG": bytes(652)})
    sock = "rellavox-blank-%d" % os.getpid()
    status = os.path.join(work, "blank-status")
    try:
        cmd = "%s/rellavox; echo $? > %s; sleep 30" % (BIN, status)
        tmux(sock, "new-session", "-d", "-x", "80", "-y", "25", "-c", node, "-s", "t",
             "env TERM=xterm-256color LANG=C.UTF-8 sh -c '%s'" % cmd)
        ended = door_run.wait_for(lambda: os.path.exists(status) and open(status).read(), 15)
        check(ended and open(status).read().strip() == "4", "a blank configuration: status 4")
        rows = tmux(sock, "capture-pane", "-p", "-t", "t").stdout.split("\n")
        needs = ("RELLAVOX.CFG still needs COM Port, Initialization String, Hangup String, "
                 "Dialing Prefix and Off Hook String: set them with rellset (rellavox --check "
                 "tells more)")
        text = "".join(r.rstrip() for r in rows)
        check(rows[0].rstrip() == needs[:80].rstrip(),
              "the local screen's first row names what is missing: %r" % rows[0])
        check(("rellavox: " + needs) in text, "standard error names it too")
    finally:
        tmux(sock, "kill-server")


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=10)


def arguments(work):
    d = os.path.join(work, "empty")
    os.mkdir(d)
    for program in ("rellavox", "rellset", "rellavox-demo"):
        path = os.path.join(BIN, program)
        p = run([path, "--help"], d)
        check(p.returncode == 0 and b"usage: " + program.encode() in p.stdout,
              "%s --help: usage, exit 0 (%d)" % (program, p.returncode))
        p = run([path, "--version"], d)
        check(p.returncode == 0 and p.stdout == ("%s 1.0.0\n" % program).encode(),
              "%s --version: %r" % (program, p.stdout))
    check(os.listdir(d) == [], "--help and --version touch no file")

    # Other arguments: the door goes on as without them.
    p = run([os.path.join(BIN, "rellavox"), "-x", "COM1", "/N1"], d)
    check(p.returncode == 0, "rellavox with other arguments exits 0")
    check(p.stdout == b"\x1b[2J\n\r\n\rNO CONFIGURATION FILE !!!!!!\n\r",
          "the door's own bytes on standard output: %r" % p.stdout)
    want = ("rellavox: no RELLAVOX.CFG (in any letter case) in %s; make one with rellset in "
            "that directory\n" % d).encode()
    check(p.stderr == want, "standard error names the directory: %r" % p.stderr)

    # A configuration that is there but cannot be read.
    os.symlink("/nonexistent/RELLAVOX.CFG", os.path.join(d, "rellavox.cfg"))
    p = run([os.path.join(BIN, "rellavox")], d)
    want = ("rellavox: cannot open %s/rellavox.cfg: No such file or directory; make one with "
            "rellset in that directory\n" % d).encode()
    check(p.stderr == want, "standard error gives the reason: %r" % p.stderr)
    if os.geteuid() != 0:
        os.remove(os.path.join(d, "rellavox.cfg"))
        with open(os.path.join(d, "RELLAVOX.CFG"), "wb") as f:
            f.write(door_run.config_record(port=1))
        os.chmod(os.path.join(d, "RELLAVOX.CFG"), 0)
        p = run([os.path.join(BIN, "rellavox")], d)
        check(b"RELLAVOX.CFG: Permission denied" in p.stderr, "permission denied: %r" % p.stderr)


def main():
    if shutil.which("tmux") is None:
        print("tmux is not installed (scripts/install-deps)")
        return 1
    work = os.path.realpath(tempfile.mkdtemp(prefix="rellavox-screen-"))
    try:
        last_screen_stays(work)
        blank_configuration_says_what_it_needs(work)
        arguments(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(door_run.failures))
    return 1 if door_run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
