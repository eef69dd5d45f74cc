#!/usr/bin/python3
"""rellavox --check, the real program on a real node directory.

The node is the one the demo leaves (rellavox-demo --fast --keep local), its COM port a
pseudo-terminal. The check must print no problem and exit 0 there, from the node directory
and with the directory as its argument; leave every file (bytes and modification times) and
the listing as they were; and send nothing to the port. A blank configuration must name
every empty setting and exit 1, a missing device must name the device and the variable,
and an unknown option must exit 2. A COM port mapped to /dev/zero, /dev/null or
/dev/urandom is no serial device for the check, as for a run (which exits 5); a port held
open by another process is named with the process; a port an account outside its group
cannot open gets the usual fix (as root: the check is run as nobody, and --modem's open
says the same, without asking to set RELLAVOX_COM1). Every run is bounded.

    node_check_test.py BIN_DIR
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import grp
import pwd
import stat

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_run import PortHolder, check, failures, kept_demo_node  # noqa: E402
from door_run import run_check as run_check_in  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))


def snapshot(d):
    state = {"": (sorted(os.listdir(d)), os.stat(d).st_mtime_ns)}
    for name in os.listdir(d):
        p = os.path.join(d, name)
        with open(p, "rb") as f:
            state[name] = (f.read(), os.stat(p).st_mtime_ns)
    return state


def run_check(args, cwd, device):
    return run_check_in(BIN, args, device, cwd)


def on_terminal(args, cwd, device, **env_extra):
    """rellavox --check with its standard output a terminal: everything it wrote there."""
    master, slave = os.openpty()
    env = dict(os.environ, RELLAVOX_COM1=device, TERM="xterm")
    env.pop("NO_COLOR", None)
    env.update(env_extra)
    p = subprocess.Popen([os.path.join(BIN, "rellavox"), "--check"] + args, cwd=cwd, env=env,
                         stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    out = b""
    while True:  # until the far end closes (the program has ended), at most 20 s
        ready, _, _ = select.select([master], [], [], 20)
        if not ready:
            break
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        out += data
    p.wait(timeout=20)
    os.close(master)
    return p.returncode, out.decode(errors="replace")


def colour_cases(blank, elsewhere, device):
    code, out = on_terminal([blank], elsewhere, device)
    check(code == 1 and "\x1b[1;31mproblem:\x1b[0m %s/RELLAVOX.CFG: COM Port is 0" % blank in out,
          "on a terminal: problem lines in colour (%r)" % out[:120])
    check("\x1b[" not in out.replace("\x1b[1;31mproblem:\x1b[0m ", "")
          .replace("\x1b[1;33mwarning:\x1b[0m ", ""), "... and nothing else coloured")
    for value in ("1", "yes"):
        code, out = on_terminal([blank], elsewhere, device, NO_COLOR=value)
        check(code == 1 and "problem: %s/RELLAVOX.CFG: COM Port is 0" % blank in out and
              "\x1b" not in out, "NO_COLOR=%s: no colour" % value)


def group_fix_case(node, elsewhere, device):
    """The port is root:dialout 0660 and the check runs as nobody, outside the group."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        print("skip: the group fix needs root and setpriv")
        return
    try:
        dialout = grp.getgrnam("dialout").gr_gid
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        print("skip: no dialout group or nobody account")
        return
    shared = tempfile.mkdtemp(prefix="rellavox-check-group-")
    try:
        os.chmod(shared, 0o755)
        copy = os.path.join(shared, "node")
        shutil.copytree(node, copy)
        for name in os.listdir(copy):
            os.chmod(os.path.join(copy, name), 0o666)
        os.chmod(copy, 0o777)
        port = os.path.join(shared, "ttyS9")  # the pty's numbers, owned as a serial port is
        os.mknod(port, stat.S_IFCHR | 0o660, os.stat(device).st_rdev)
        os.chown(port, 0, dialout)
        os.chmod(port, 0o660)  # whatever the umask
        env = dict(os.environ, RELLAVOX_COM1=port)
        p = subprocess.run(["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                            "--clear-groups", os.path.join(BIN, "rellavox"), "--check", copy,
                            "--modem"], cwd=shared, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=20)
        lines = p.stdout.splitlines()
        print("\n".join(lines))
        fix = ("Permission denied (root:dialout, mode 0660); nobody is not in the group dialout: "
               "add it with sudo adduser nobody dialout, then log in again so that the new group "
               "takes effect")
        check(p.returncode == 1 and any(l.startswith("problem: %s/RELLAVOX.CFG: COM Port 1 is %s "
                                                     "(from RELLAVOX_COM1), which this account "
                                                     "cannot open for reading and writing: %s"
                                                     % (copy, port, fix)) for l in lines),
              "outside the port's group: the check says the fix (status %d)" % p.returncode)
        check(any(l == "problem: modem: Cannot open COM1 device %s: %s: the modem cannot be tried"
                  % (port, fix) for l in lines),
              "... and so does --modem's open, without asking to set RELLAVOX_COM1")
    finally:
        shutil.rmtree(shared, ignore_errors=True)


def main():
    node = kept_demo_node(BIN)
    if not node:
        return
    master, slave = os.openpty()
    device = os.ttyname(slave)  # held open, so the master reads only what the check sends
    elsewhere = tempfile.mkdtemp(prefix="rellavox-check-")
    try:
        before = snapshot(node)
        code, lines, err = run_check([], node, device)
        print("\n".join(lines))
        check(code == 0, "the sample node: exit status 0 (got %d)" % code)
        check(lines and lines[-1] == "rellavox --check %s: no problem: a run would go through"
              % node, "the summary comes last and says a run would go through")
        check(not any(l.startswith(("problem:", "warning:")) for l in lines),
              "the sample node: no problem and no warning")
        check(("note: %s/RELLAVOX.CFG: COM Port 1 is %s (from RELLAVOX_COM1): there, and this "
               "account may open it for reading and writing" % (node, device)) in lines,
              "the port's device is named with the variable it came from")
        check(err == "", "nothing on standard error")

        code2, lines2, _ = run_check([node], elsewhere, device)
        check(code2 == 0 and lines2 == lines, "--check DIR from elsewhere prints the same")
        check(snapshot(node) == before, "no file of the node changed, none was added")
        check(os.listdir(elsewhere) == [], "nothing created in the current directory")
        readable, _, _ = select.select([master], [], [], 0)
        check(readable == [], "nothing was sent to the port")

        blank = os.path.join(elsewhere, "blank")
        shutil.copytree(node, blank)
        with open(os.path.join(blank, "RELLAVOX.CFG"), "wb") as f:
            f.write(bytes(652))
        code, lines, _ = run_check([blank], elsewhere, device)
        print("\n".join(lines))
        check(code == 1, "a blank configuration: exit status 1 (got %d)" % code)
        for setting in ("COM Port is 0", "Initialization String is empty",
                        "Off Hook String is empty", "Hangup String is empty",
                        "Dialing Prefix is empty", "Validated SEC Level is 0"):
            check(any(l.startswith("problem: %s/RELLAVOX.CFG: %s" % (blank, setting))
                      for l in lines), "a blank configuration names: " + setting)
        check(lines[-1] == "rellavox --check %s: 6 problems: a run would not go through" % blank,
              "the summary counts the six problems")
        check(not any("\x1b" in l for l in lines), "into a pipe: no colour")
        colour_cases(blank, elsewhere, device)

        code, lines, _ = run_check([node], elsewhere, "/dev/rellavox-no-such-tty")
        check(code == 1 and any("COM Port 1 is /dev/rellavox-no-such-tty (from RELLAVOX_COM1), "
                                "which is missing" in l for l in lines),
              "a missing device is named, with the variable, and the status is 1")
        code, lines, err = run_check(["--bogus"], elsewhere, device)
        check(code == 2 and "unknown option --bogus" in err, "an unknown option: status 2")

        for other in ("/dev/zero", "/dev/null", "/dev/urandom"):
            code, lines, _ = run_check([node], elsewhere, other)
            check(code == 1 and any(l.startswith(
                "problem: %s/RELLAVOX.CFG: COM Port 1 is %s (from RELLAVOX_COM1), which is no "
                "serial device (the kernel's class of it is mem): a run ends at once with exit "
                "status 5" % (node, other)) for l in lines),
                "%s: no serial device for the check (status %d)" % (other, code))
            run = subprocess.run([os.path.join(BIN, "rellavox")], cwd=node, timeout=20,
                                 env=dict(os.environ, RELLAVOX_COM1=other, TERM="dumb"),
                                 stdin=subprocess.DEVNULL, capture_output=True)
            check(run.returncode == 5 and b"not a serial device" in run.stdout,
                  "... and a run on it exits 5 (got %d)" % run.returncode)

        holder = PortHolder(device)
        try:
            check(holder.opened, "another process holds the port")
            code, lines, _ = run_check([node], elsewhere, device)
        finally:
            holder.release()
        print("\n".join(lines))
        check(code == 1 and ("problem: %s/RELLAVOX.CFG: COM Port 1: %s is held open by process %d "
                             "(python3): another program is using the port" % (node, device,
                                                                               holder.pid))
              in "\n".join(lines), "... and the check names it (status %d)" % code)

        group_fix_case(node, elsewhere, device)
    finally:
        os.close(master)
        os.close(slave)
        shutil.rmtree(elsewhere, ignore_errors=True)
        shutil.rmtree(node, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
