#!/usr/bin/python3
"""rellavox --check on the pty of rellavox-modem, the emulated modem users get: the modem
holds the pty's master, so it is the port's far end, named in a note, not a process using
the port; the check finds no problem and exits 0. Another process that opens the pty's
slave side (the side the door opens) is a problem, named alone. Every wait is bounded.

    pty_far_end_check_test.py BIN_DIR
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_run import ModemProgram, PortHolder, check, failures, kept_demo_node, \
    run_check  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))


def check_node(node, device):
    code, lines, _ = run_check(BIN, [node], device)
    print("\n".join(lines))
    return code, lines


def main(work):
    node = kept_demo_node(BIN)
    if not node:
        return
    link = os.path.join(work, "modem")
    modem = ModemProgram(BIN, "--link", link, timeout=60)
    holder = None
    try:
        pty = modem.device  # printed once the pty and the link are there
        check(pty.startswith("/dev/pts/"), "rellavox-modem names its pty (%r)" % pty)
        far_end = ("note: %s/RELLAVOX.CFG: COM Port 1: %s is a pseudo-terminal served by process "
                   "%d (rellavox-modem), the program at its far end that the door talks to as "
                   "its modem" % (node, link, modem.pid))

        code, lines = check_node(node, link)
        check(code == 0, "the modem's pty: exit status 0 (got %d)" % code)
        check(far_end in lines, "the modem is named as the pty's far end")
        check(not any("held open" in l for l in lines), "... and not as a process on the port")

        holder = PortHolder(pty)
        check(holder.opened, "another process opens the slave")
        code, lines = check_node(node, link)
        check(code == 1 and any(l.startswith("problem: %s/RELLAVOX.CFG: COM Port 1: %s is held "
                                             "open by process %d (python3): another program is "
                                             "using the port" % (node, link, holder.pid))
                                for l in lines),
              "... which is a problem, naming it alone (status %d)" % code)
        check(far_end in lines, "... while the modem is still its far end")
    finally:
        if holder is not None:
            holder.release()
        modem.end()
        shutil.rmtree(node, ignore_errors=True)


if __name__ == "__main__":
    work = tempfile.mkdtemp(prefix="rellavox-far-end-")
    try:
        main(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("PASS")
