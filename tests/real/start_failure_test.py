#!/usr/bin/python3
"""The real door's ends when it cannot do its job, as the BBS sees them: the exit status, the
activity log line with the reason, and standard output and error.

    start_failure_test.py BIN_DIR
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_run  # noqa: E402
from door_run import check, failures, read_if_there  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))


def node(work, name, port=1, **files):
    d = os.path.join(work, name)
    os.mkdir(d)
    caller = door_run.user_record("Ada Lovelace", "Urbana, IL", "217-555-1234", "")
    door_run.write_files(d, {
        "RELLAVOX.CFG": door_run.config_record(port=port, val_sec=50, init="ATE0V1", dial="ATDT",
                                               hang="ATH0", off="ATH1", log_file="door.log"),
        "EXITINFO.BBS": door_run.drop_file(caller), "USERS.BBS": caller,
        "LOCAL.LST": b"217\r\n555\r\n"})
    for name_, make in files.items():
        path = os.path.join(d, name_.replace("_", "."))
        os.remove(path) if os.path.exists(path) else None
        make(path)
    return d


def run_door(d, device, args=()):
    env = dict(os.environ, RELLAVOX_COM1=device, TERM="dumb")
    p = subprocess.run([os.path.join(BIN, "rellavox")] + list(args), cwd=d, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=20)
    log_path = os.path.join(d, "door.log")
    log = read_if_there(log_path)
    return p.returncode, log, p.stdout, p.stderr.decode(errors="replace")


def main():
    work = tempfile.mkdtemp(prefix="rellavox-start-")
    master, slave = os.openpty()
    pty = os.ttyname(slave)
    try:
        d = node(work, "no_device")
        code, log, out, err = run_door(d, "/dev/rellavox-no-such-tty")
        check(code == 5, "a port that cannot be opened: status 5 (got %d)" % code)
        check(log.startswith(b"Door could not start: Cannot open COM1 device "
                             b"/dev/rellavox-no-such-tty: No such file or directory"),
              "... and the log names the port, the device and the reason: %r" % log)

        d = node(work, "port_zero", port=0)
        code, log, out, err = run_door(d, pty)
        check(code == 4, "COM port 0: status 4 (got %d)" % code)
        check(log == b"Door could not start: COM Port 0 in RELLAVOX.CFG is not 1 to 4\r\n",
              "... and its log line: %r" % log)

        d = node(work, "drop_dir", EXITINFO_BBS=os.mkdir)
        code, log, out, err = run_door(d, pty)
        check(code == 6, "a drop file that cannot be opened for writing: status 6 (got %d)" % code)
        check(log == b"Door could not start: EXITINFO.BBS cannot be opened for reading and "
                     b"writing: Is a directory\r\n", "... and its log line: %r" % log)
        check(b"EXITINFO.BBS file not found, Aborting...." in out,
              "... and the door's own message stays as it was")
        check("cannot open %s/EXITINFO.BBS: Is a directory" % d in err,
              "... and standard error says why: %r" % err)

        d = node(work, "no_drop", EXITINFO_BBS=lambda p: None)
        code, log, out, err = run_door(d, pty)
        check(code == 0 and log == b"", "a drop file that is not there: status 0, no log line")

        d = node(work, "cfg_dir", RELLAVOX_CFG=os.mkdir)
        code, log, out, err = run_door(d, pty)
        check(code == 3, "a configuration that cannot be read: status 3 (got %d)" % code)
        check(b"NO CONFIGURATION FILE !!!!!!" in out and "Is a directory" in err,
              "... with the door's message and the reason on standard error: %r" % err)

        # A typo on the command line starts no run: the port, the log, the history and the
        # drop file are left alone, whatever a BBS's own arguments beside it.
        for args, said in ((["--histroy"], "unknown option --histroy (did you mean --history?)"),
                           (["/N1", "--number-limit", "2", "--modem"], "--modem goes with --check")):
            d = node(work, "typo%d" % len(args))
            before = {n: open(os.path.join(d, n), "rb").read() for n in os.listdir(d)}
            code, log, out, err = run_door(d, pty, args)
            check(code == 2, "%s: status 2 (got %d)" % (args, code))
            check(err.startswith("rellavox: %s\nusage: rellavox [OPTION]...\n" % said),
                  "... and standard error names the option, then the usage: %r" % err)
            after = {n: open(os.path.join(d, n), "rb").read() for n in os.listdir(d)}
            check(after == before, "... no file of the node written or added: %r" % sorted(after))
            readable, _, _ = select.select([master], [], [], 0)
            check(readable == [] and out == b"", "... nothing sent to the port or the screen")
    finally:
        os.close(master)
        os.close(slave)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
