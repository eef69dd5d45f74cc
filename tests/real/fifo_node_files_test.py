#!/usr/bin/python3
"""Node files that are FIFOs nobody writes to, as the real programs meet them: each would
block a read for ever. rellavox must end with the exit code of a file that is there but
cannot be read (naming it on standard error), rellavox --check must name every one as a
problem and exit 1, rellavox --history must say it cannot read the history and exit 1,
and a FIFO as the port's UUCP lock must be named while the run goes on. No run may hang:
each is bounded, and one that is not done in time counts as hung.

    fifo_node_files_test.py BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_run  # noqa: E402
from door_run import check, failures, read_if_there  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
LOCKS = "/var/lock"
BOUND_S = 10


def node(work, name, fifo=None):
    d = os.path.join(work, name)
    os.mkdir(d)
    caller = door_run.user_record("Ada Lovelace", "Urbana, IL", "217-555-1234", "")
    door_run.write_files(d, {
        "RELLAVOX.CFG": door_run.config_record(port=1, val_sec=50, init="ATE0V1", dial="ATDT",
                                               hang="ATH0", off="ATH1", log_file="door.log"),
        "EXITINFO.BBS": door_run.drop_file(caller), "USERS.BBS": caller,
        "LOCAL.LST": b"217\r\n555\r\n"})
    for f in ([fifo] if isinstance(fifo, str) else fifo or []):
        path = os.path.join(d, f)
        if os.path.exists(path):
            os.remove(path)
        os.mkfifo(path)
    return d


def run(args, d, device):
    """The program's status, standard output and error; None for the status if it hung."""
    env = dict(os.environ, RELLAVOX_COM1=device, TERM="dumb")
    try:
        p = subprocess.run([os.path.join(BIN, "rellavox")] + args, cwd=d, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=BOUND_S)
    except subprocess.TimeoutExpired:
        return None, b"", ""
    return p.returncode, p.stdout, p.stderr.decode(errors="replace")


def drain(master):
    """Reads what the door sends to its port, so no write of it can block."""
    def loop():
        try:
            while os.read(master, 4096):
                pass
        except OSError:
            pass
    threading.Thread(target=loop, daemon=True).start()


def log_of(d):
    path = os.path.join(d, "door.log")
    return read_if_there(path)


def main():
    work = tempfile.mkdtemp(prefix="rellavox-fifo-")
    master, slave = os.openpty()
    device = os.ttyname(slave)
    drain(master)
    try:
        # The door: each node file a FIFO in turn, with the exit code of a file that is
        # there but cannot be used.
        for name, code, logged in [
                ("RELLAVOX.CFG", 3, b""),
                ("EXITINFO.BBS", 6, b"Door could not start: EXITINFO.BBS cannot be opened for "
                                    b"reading and writing: Is a FIFO, not a regular file\r\n"),
                ("USERS.BBS", 2, b""),
                ("LOCAL.LST", 7, b"Door could not judge the numbers: LOCAL.LST cannot be read: "
                                 b"Is a FIFO, not a regular file\r\n")]:
            d = node(work, "door_" + name, name)
            status, out, err = run([], d, device)
            check(status is not None, "rellavox with %s a FIFO ends, not hangs" % name)
            check(status == code, "... with exit code %d (got %r)" % (code, status))
            check("cannot open %s/%s: Is a FIFO, not a regular file" % (d, name) in err,
                  "... and standard error names the file and why: %r" % err)
            check(log_of(d) == logged, "... and its log line: %r" % log_of(d))

        # --check over a node whose every file is a FIFO.
        names = ["RELLAVOX.CFG", "EXITINFO.BBS", "USERS.BBS", "LOCAL.LST", "NODIAL.LST",
                 "RELLAVOX.HIS"]
        d = node(work, "check", names)
        status, out, err = run(["--check"], d, device)
        lines = out.decode(errors="replace").splitlines()
        check(status == 1, "rellavox --check over FIFOs ends with 1 (got %r)" % status)
        for name in names:
            level = "warning" if name == "RELLAVOX.HIS" else "problem"
            check(any(l.startswith("%s: %s/%s: " % (level, d, name)) and
                      "Is a FIFO, not a regular file" in l for l in lines),
                  "... and names %s as a %s" % (name, level))
        if failures:
            print("\n".join(lines))

        # --history on a FIFO.
        d = node(work, "history", "RELLAVOX.HIS")
        status, out, err = run(["--history"], d, device)
        check(status == 1, "rellavox --history on a FIFO ends with 1 (got %r)" % status)
        check(err == "rellavox: cannot read the callback history ./RELLAVOX.HIS: Is a FIFO, not "
                     "a regular file\n", "... and says why: %r" % err)

        # The port's UUCP lock a FIFO (anyone may make one in the shared folder).
        lock = os.path.join(LOCKS, "LCK.." + os.path.basename(device))
        if not os.access(LOCKS, os.W_OK) or os.path.exists(lock):
            print("%s not writable or the lock there already: the lock's part skipped" % LOCKS)
            return
        os.mkfifo(lock)
        try:
            d = node(work, "lock", "LOCAL.LST")  # the run then ends after the welcome
            said = "%s has a lock %s that cannot be read: Is a FIFO, not a regular file" % (
                device, lock)
            status, out, err = run(["--check"], d, device)
            check(status is not None and said in out.decode(errors="replace"),
                  "rellavox --check names the FIFO lock, not hangs: %r" % out)
            status, out, err = run([], d, device)
            check(status == 7, "a run with a FIFO lock goes on to its own end (got %r)" % status)
            check(said in err, "... and says so on standard error: %r" % err)
        finally:
            os.remove(lock)
    finally:
        os.close(master)
        os.close(slave)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
