#!/usr/bin/python3
"""A UUCP lock on the door's device, as the real programs meet it: rellavox --check names
a lock another process holds as a problem, the door says so on standard error and goes on,
and a lock held by the program that started the door (here this test, as a BBS that owns
the modem would) is not mentioned. Neither program creates, changes or removes a lock.

Needs a writable /var/lock (it is skipped, passing, without one).

    uucp_lock_test.py BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_run  # noqa: E402
from door_run import check, failures  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
LOCKS = "/var/lock"


def run(args, d, device):
    env = dict(os.environ, RELLAVOX_COM1=device, TERM="dumb")
    return subprocess.run([os.path.join(BIN, "rellavox")] + args, cwd=d, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)


def main():
    if not os.access(LOCKS, os.W_OK):
        print("%s is not writable here: skipped" % LOCKS)
        return
    work = tempfile.mkdtemp(prefix="rellavox-lock-")
    master, slave = os.openpty()
    device = os.ttyname(slave)
    lock = os.path.join(LOCKS, "LCK.." + os.path.basename(device))
    if os.path.exists(lock):
        print("%s is there already: skipped" % lock)
        return
    holder = subprocess.Popen(["sleep", "30"])
    try:
        door_run.write_files(work, {
            "RELLAVOX.CFG": door_run.config_record(port=1, val_sec=50, init="ATE0V1", dial="ATDT",
                                                   hang="ATH0", off="ATH1"),
            "USERS.BBS": b"", "LOCAL.LST": b"217\r\n555\r\n"})
        with open(lock, "w") as f:
            f.write("%10d\n" % holder.pid)
        before = open(lock, "rb").read()
        said = "%s is locked by process %d (sleep), not by the program that started the door " \
               "(%s)" % (device, holder.pid, lock)

        p = run(["--check"], work, device)
        check(p.returncode == 1 and any(l.startswith("problem: ") and said in l
                                        for l in p.stdout.splitlines()),
              "--check names the lock as a problem: %r" % p.stdout)

        p = run([], work, device)
        check(("rellavox: " + said) in p.stderr, "the door says so on standard error: %r"
              % p.stderr)
        check(p.returncode == 0 and b"EXITINFO.BBS file not found" in p.stdout.encode(),
              "and goes on to the drop file as before")
        check(open(lock, "rb").read() == before, "the lock is left as it was")

        with open(lock, "w") as f:
            f.write("%10d\n" % os.getpid())
        p = run([], work, device)
        check("locked" not in p.stderr, "a lock of the door's parent is not mentioned: %r"
              % p.stderr)
        p = run(["--check"], work, device)
        check(p.returncode == 0, "... nor is it a problem for --check: %r" % p.stdout)
    finally:
        if os.path.exists(lock):
            os.remove(lock)
        holder.kill()  # by its own pid
        holder.wait()
        os.close(master)
        os.close(slave)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
