#!/usr/bin/python3
"""An echoing far end on a pseudo-terminal, for tests of a serial server on a pty.

Opens a pty pair, writes the slave's path to the file given as the first argument, then
echoes everything written to the slave until the second argument's seconds have passed
(default 30) or the process is stopped.
"""
import os
import select
import sys
import time
import tty

master, slave = os.openpty()
tty.setraw(slave)
path = os.ttyname(slave)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(path)
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 30)
while time.monotonic() < deadline:
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        try:
            data = os.read(master, 1024)
        except OSError:
            continue
        os.write(master, data)
