#!/usr/bin/python3
"""rellavox-demo --node DIR: a rehearsal of the real door on a copy of a sysop's node.

The node directory is built byte by byte from the files' layouts (its user file a symbolic
link to a shared one, its log an absolute path elsewhere). Each rehearsal must print the
modem's command lines, the verdicts, the log lines and the drop-file bytes the door would
change, and leave every file of the sysop's (bytes and modification times), the directory's
listing and the real log exactly as they were. Every run is bounded.

    demo_rehearsal_test.py BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_run  # noqa: E402
from door_run import check  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
DEMO = os.path.join(BIN, "rellavox-demo")


def snapshot(*dirs):
    """Every entry's bytes and modification time (links followed), and the listings."""
    state = {}
    for d in dirs:
        state[d] = (sorted(os.listdir(d)), os.stat(d).st_mtime_ns)
        for name in os.listdir(d):
            p = os.path.join(d, name)
            with open(p, "rb") as f:
                state[p] = (f.read(), os.stat(p).st_mtime_ns, os.lstat(p).st_mtime_ns)
    return state


def rehearse(node, *args):
    p = subprocess.run([DEMO, "--fast", "--node", node] + list(args), stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=20)
    return p.returncode, p.stdout, p.stderr


def section(out, title):
    """The indented lines under a title line of the summary."""
    lines = out.split("\n")
    for i, l in enumerate(lines):
        if l.startswith(title):
            body = []
            for m in lines[i + 1:]:
                if not m.startswith("  "):
                    break
                body.append(m.strip())
            return body
    return None


def main():
    work = os.path.realpath(tempfile.mkdtemp(prefix="rellavox-rehearsal-"))
    try:
        node, shared, logs = (os.path.join(work, n) for n in ("node1", "shared", "logs"))
        for d in (node, shared, logs):
            os.mkdir(d)
        caller = door_run.user_record("Ada Lovelace", "Urbana, IL", "217-555-1234",
                                      "312-555-9876", security=10)
        other = door_run.user_record("Bob Smith", "Chicago, IL", "312-555-0000", "", security=20)
        real_log = os.path.join(logs, "bbs.log")
        door_run.write_files(node, {
            "RELLAVOX.CFG": door_run.config_record(
                val_flags=("X-------",), port=1, val_sec=50, init="AT&FE0V1X4&C1&D2",
                dial="ATDT", hang="ATH0", off="ATM0H1", ld=1, ld_string="ATDT9,",
                log_file=real_log),
            "EXITINFO.BBS": door_run.drop_file(caller),
            "local.lst": b"217\r\n555\r\n",
        })
        door_run.write_files(shared, {"USERS.BBS": other + caller})
        os.symlink(os.path.join(shared, "USERS.BBS"), os.path.join(node, "USERS.BBS"))
        before = snapshot(node, shared, logs)

        # The caller at home answers and types the password.
        code, out, err = rehearse(node)
        check(code == 0, "rehearsal exits 0 (%d): %s" % (code, err))
        check(section(out, "BBS modem received") ==
              ["AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0", "ATDT555-1234"],
              "every modem command line in order: %r" % section(out, "BBS modem received"))
        check(section(out, "verdicts") == [
            "<1>  555-1234",
            "<2>  312-555-9876 is Long Distance & the BBS will hangup after validation."],
            "the verdicts: %r" % section(out, "verdicts"))
        check(section(out, "activity log: lines it would append to " + real_log) ==
              ["Carrier dropped properly.", "Validation successful, access upgraded."],
              "the log lines it would append:\n" + out)
        changed = section(out, "EXITINFO.BBS   changed bytes")
        check(changed is not None and [c.split(":")[0] for c in changed] == ["361", "373"],
              "the drop-file bytes it would change (flag A, level): %r" % changed)
        check("copied from    %s: RELLAVOX.CFG EXITINFO.BBS USERS.BBS local.lst" % node in out,
              "says what it copied")
        check(snapshot(node, shared, logs) == before,
              "the sysop's files, links, listing and log are untouched")

        # Number 2 is long distance: the long-distance prefix, and a busy line.
        code, out, _ = rehearse(node, "--pick", "2", "--outcome", "busy")
        check(section(out, "BBS modem received")[-1:] == ["ATDT9,1-312-555-9876"],
              "the long-distance dial line: %r" % section(out, "BBS modem received"))
        check(section(out, "activity log: lines it would append to " + real_log) ==
              ["Carrier dropped properly.", "No carrier present on callback.", ""],
              "busy: no carrier on callback:\n" + out)
        check("EXITINFO.BBS   unchanged" in out, "busy: the drop file would not change")

        code, out, _ = rehearse(node, "--outcome", "wrong-password")
        log = section(out, "activity log: lines it would append to " + real_log)
        check(log is not None and log[-1] == "Password failure.", "wrong password: %r" % log)
        check(snapshot(node, shared, logs) == before, "still untouched after three rehearsals")

        # PC Pursuit on: the outdial network at the configured INDIAL, its node from PCP.DAT
        # calling the caller with the node's prefix; the password never shown.
        pcp_node = os.path.join(work, "node2")
        os.mkdir(pcp_node)
        evening = bytearray(door_run.drop_file(caller))
        evening[421:426] = b"20:00"  # the rehearsal runs at the login time: off-peak
        door_run.write_files(pcp_node, {
            "RELLAVOX.CFG": door_run.config_record(
                port=1, val_sec=50, init="ATZ", dial="ATDT", hang="ATH0", off="ATM0H1", pcp=1,
                in_dial="555-0000", pcp_account="BBS4711", pcp_pass="SECRET",
                log_file="node2.log"),
            "EXITINFO.BBS": bytes(evening),
            "LOCAL.LST": b"217\r\n555\r\n",
            "USERS.BBS": caller,
            "PCP.DAT": b"NODE ILCHI Chicago\r\nPREFIX 9,\r\n312 555 556\r\n",
        })
        pcp_before = snapshot(pcp_node)
        code, out, _ = rehearse(pcp_node, "--pick", "2")
        check(section(out, "BBS modem received")[-1:] == ["ATDT555-0000"], "dials the INDIAL")
        check(section(out, "outdial modem ILCHI received") == ["ATZ", "ATDT9,555-9876"],
              "the node's modem calls the caller:\n" + out)
        check("SECRET" not in out, "the outdial password is never shown")
        log = section(out, "activity log: lines it would append to node2.log") or []
        check("Validation successful, access upgraded." in log, "validated through PCP: %r" % log)
        check(snapshot(pcp_node) == pcp_before and not os.path.exists(
            os.path.join(pcp_node, "node2.log")), "the PCP node is untouched, no log made")

        # A node without its user file: the door's reason names the sysop's directory.
        os.remove(os.path.join(pcp_node, "USERS.BBS"))
        code, out, _ = rehearse(pcp_node)
        check("exit code      2 (user file not found)" in out, "no USERS.BBS: exit code 2")
        check("standard error rellavox: no USERS.BBS (in any letter case) in %s\n" % pcp_node
              in out, "the reason names the node directory:\n" + out)

        # A Synchronet node: DOOR.SYS as its writer lays it out (src/sbbs3/xtrn_sec.cpp, LF
        # alone for a native door), the user base a file outside the node --user-base names.
        sbbs_node = os.path.join(work, "node3")
        os.mkdir(sbbs_node)
        door_sys = ["COM1:", "2400", "8", "3", "38400", "Y", "Y", "Y", "Y", "Ada Lovelace",
                    "Urbana, IL", "217-555-1234", "312-555-9876", "SECRETPW", "10", "42",
                    "12/20/26", "3600", "60", "GR", "24", "N", " " * 26, "0", "01/01/30", "2",
                    "Z", "5", "7", "0", "1024", "01/01/80", "/sbbs/node3/", "/sbbs/data/",
                    "Sysop", "Ada", "00:00", "Y", "N", "Y", "7", "0", "12/20/26", "20:00",
                    "19:00", "999", "0", "100", "200", "None", "0", "12"]
        door_run.write_files(sbbs_node, {
            "RELLAVOX.CFG": door_run.config_record(
                val_flags=("X-------",), port=1, val_sec=50, init="AT&FE0V1X4&C1&D2",
                dial="ATDT", hang="ATH0", off="ATM0H1", log_file=real_log),
            "DOOR.SYS": ("\n".join(door_sys) + "\n").encode(),
            "LOCAL.LST": b"217\r\n555\r\n",
        })
        sbbs_before = snapshot(sbbs_node, shared, logs)
        code, out, err = rehearse(sbbs_node, "--user-base", os.path.join(shared, "USERS.BBS"))
        check(code == 0 and "exit code      0 (validated, access upgraded)" in out,
              "the DOOR.SYS node validates: %s" % out)
        check("copied from    %s: RELLAVOX.CFG DOOR.SYS USERS.BBS (%s) LOCAL.LST" %
              (sbbs_node, os.path.join(shared, "USERS.BBS")) in out, "says what it copied:\n" + out)
        check("caller         number 1 217-555-1234, 2400 bps" in out, "the caller as read")
        check(section(out, "BBS modem received")[-1:] == ["ATDT555-1234"], "dials number 1")
        changed = section(out, "DOOR.SYS       changed lines")
        check(changed is not None and [c.split(":")[0] for c in changed] == ["15", "23"] and
              changed[0] == "15: 10 -> 50", "the DOOR.SYS lines it would change: %r" % changed)
        check("SECRETPW" not in out, "the BBS password is never shown")
        check(snapshot(sbbs_node, shared, logs) == sbbs_before,
              "the Synchronet node, the user base and the log are untouched")

        # A telnet caller (DOOR32.SYS of comm type 2, lines as NuSkooler/ansi-bbs's
        # docs/dropfile_formats/door32_sys.txt lay them out): called back on the door's own
        # modem, which --dial names and the demo emulates; the upgrade into MODUSER.DAT.
        telnet_node = os.path.join(work, "node4")
        os.mkdir(telnet_node)
        door_run.write_files(telnet_node, {
            "RELLAVOX.CFG": door_run.config_record(
                val_flags=("X-------",), port=1, val_sec=50, init="AT&FE0V1X4&C1&D2",
                dial="ATDT", hang="ATH0", off="ATM0H1"),
            "DOOR32.SYS": b"2\r\n5\r\n38400\r\nSynchronet 3.20a\r\n2\r\nAda Lovelace\r\n"
                          b"Ada Lovelace\r\n10\r\n60\r\n1\r\n4\r\n",
            "LOCAL.LST": b"217\r\n555\r\n",
        })
        telnet_before = snapshot(telnet_node, shared)
        code, out, _ = rehearse(telnet_node, "--dial", "/dev/ttyUSB1", "--moduser-dat",
                                "--user-base", os.path.join(shared, "USERS.BBS"))
        check("exit code      0 (validated, access upgraded)" in out,
              "the telnet caller is called back and validated:\n" + out)
        check("caller         number 1 217-555-1234, 38400 bps" in out,
              "the number from the user base, the speed from DOOR32.SYS")
        check("MODUSER.DAT    0\\n50\\n50\\nA\\n" in out, "the upgrade it would leave:\n" + out)
        check(snapshot(telnet_node, shared) == telnet_before, "the telnet node is untouched")

        # No drop file at all: the run stops as the door would, naming what it looked for.
        os.remove(os.path.join(telnet_node, "DOOR32.SYS"))
        code, out, _ = rehearse(telnet_node)
        check("caller         none: no drop file the door would read" in out and
              "exit code      0 (drop file not found)" in out and
              "standard error rellavox: no EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, "
              "DORINFOn.DEF or CHAIN.TXT (in any letter case) in %s;" % telnet_node in out,
              "no drop file: says what is missing, and where:\n" + out)

        # What cannot be rehearsed is refused with a reason and status 2.
        for args, reason in (([os.path.join(work, "none")], "is not a directory"),
                             ([node, "--outcome", "party"],
                              "rellavox-demo: no outcome 'party'; the outcomes are: answers, "
                              "busy, no-answer, wrong-password, stays-on, quit\n"),
                             ([node, "--bogus"], "rellavox-demo: unknown option --bogus\nusage: "),
                             ([node, "--outcome"],
                              "rellavox-demo: a value is missing after --outcome\nusage: "),
                             ([node, "--pick", "3"], "the caller picks number 1 or 2")):
            p = subprocess.run([DEMO, "--fast", "--node"] + args, capture_output=True,
                               text=True, timeout=20)
            check(p.returncode == 2 and reason in p.stderr,
                  "%s: status 2 with %r (%d, %r)" % (args, reason, p.returncode, p.stderr))
        check(snapshot(node, shared, logs) == before, "refusals touch nothing")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(door_run.failures))
    return 1 if door_run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
