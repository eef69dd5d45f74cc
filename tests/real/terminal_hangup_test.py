#!/usr/bin/env python3
"""The terminal backend when its terminal hangs up: terminal_probe runs on a pseudo-terminal
with SIGHUP ignored (as under nohup), waits for a key, and the far side closes. The probe must
see that no key will come and exit at once, neither taking end of input for a key nor
spinning on it.

    terminal_hangup_test.py BIN_DIR
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


def main():
    probe = os.path.join(sys.argv[1], "terminal_probe")
    pid, master = pty.fork()
    if pid == 0:
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        os.execve(probe, [probe], env)

    # Wait for the screen.
    seen = b""
    deadline = time.monotonic() + 5
    while b"PRESS A KEY" not in seen and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                seen += os.read(master, 4096)
            except OSError:
                break
    if b"PRESS A KEY" not in seen:
        print("FAIL: the probe never drew its screen")
        os.kill(pid, signal.SIGKILL)
        return 1

    os.close(master)  # hang up
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.02)
    else:
        print("FAIL: the probe did not end after the hang-up")
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        return 1

    code = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    print(f"probe exit {code}, cpu {cpu:.3f} s")
    if code != 4:
        print("FAIL: expected exit 4 (keyboard gone)")
        return 1
    if cpu > 1.0:
        print("FAIL: the probe spun on the closed terminal")
        return 1
    print("hang-up handled")
    return 0


if __name__ == "__main__":
    sys.exit(main())
