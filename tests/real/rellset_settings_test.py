#!/usr/bin/python3
"""rellset --show and --set, the real program on real node directories.

A node is configured by a loop over three directories the way a sysop would script it; the
file written is checked byte for byte against the record built from its layout, and its
mode (0660 less the umask). --show prints the fields as the form labels them, the password
hidden unless --show-secrets; a diff of two nodes' --show is the one line they differ in.
Every line of --show (with or without the password) given back to --set leaves a file of
odd bytes identical; a refused value names the field, exits 1 and leaves the file and its
modification time alone; a link stays a link and the file it names keeps its mode; a bad
command line exits 2. Every run is bounded.

    rellset_settings_test.py BIN_DIR
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_run import CONFIG_SIZE, check, config_record, failures  # noqa: E402

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("RELLAVOX_BIN",
                                                                           "build/bin"))
RELLSET = os.path.join(BIN, "rellset")

WORKING_SET = ["Validated SEC Level=50", "Log=../callback.log", "Flag A=X???????",
               "Initialization String=AT&FE0V1X4&C1&D2", "Hangup String=ATH0",
               "Dialing Prefix=ATDT", "Off Hook String=ATM0H1"]


def rellset(*args, cwd=None):
    p = subprocess.run([RELLSET] + list(args), cwd=cwd, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=20)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def lines(text):
    return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")


def nodes_from_a_loop(top):
    nodes = [os.path.join(top, "node%d" % n) for n in (1, 2, 3)]
    for n, node in enumerate(nodes, 1):
        os.mkdir(node)
        code, out, err = rellset("--set", "COM Port=%d" % n, *WORKING_SET, node)
        check(code == 0, "node%d configured: status 0 (%d, %r)" % (n, code, err))
        check(out == "", "--set prints nothing on standard output")
        check(err == "rellset: made %s/rellavox.cfg\n" % node, "says it made the file: %r" % err)
        want = config_record(val_flags=["X???????"], port=n, val_sec=50,
                             log_file="../callback.log", init="AT&FE0V1X4&C1&D2", hang="ATH0",
                             dial="ATDT", off="ATM0H1")
        got = read(os.path.join(node, "rellavox.cfg"))
        check(got == want, "node%d's record, byte for byte" % n + ("" if got == want else
                                                                    ": %r" % got))
        mode = os.stat(os.path.join(node, "rellavox.cfg")).st_mode & 0o777
        check(mode == 0o640, "a new file is 0660 less the umask (022): %o" % mode)
    return nodes


def show_and_diff(nodes):
    code, out, err = rellset("--show", nodes[0])
    check(code == 0 and err == "", "--show: status 0, nothing on standard error (%r)" % err)
    want = [
        "COM Port=1", "Allow LD?=NO", "Allow PC Pursuit?=NO", "Local PC Pursuit INDIAL=",
        "PC Pursuit Account Number=", "PC Pursuit Password=", "Validated SEC Level=50",
        "Allow DUPE Phone #?=NO", "Log=../callback.log", "Flag A=X???????", "Flag B=",
        "Flag C=", "Flag D=", "Initialization String=AT&FE0V1X4&C1&D2", "Hangup String=ATH0",
        "Dialing Prefix=ATDT", "Long Distance Prefix=", "2400 Baud String=",
        "Off Hook String=ATM0H1"]
    check(lines(out) == want, "--show prints every field as the form labels it" +
          ("" if lines(out) == want else ":\n" + out))
    _, here, _ = rellset("--show", cwd=nodes[0])
    check(here == out, "--show without DIR shows the current directory's file")
    d = subprocess.run(["bash", "-c", 'diff <("$0" --show "$1") <("$0" --show "$2")', RELLSET,
                        nodes[0], nodes[1]], capture_output=True, text=True, timeout=20)
    check(d.stdout == "1c1\n< COM Port=1\n---\n> COM Port=2\n",
          "the diff of two nodes is the line they differ in: %r" % d.stdout)


def password_hidden_unless_asked(node):
    cfg = os.path.join(node, "rellavox.cfg")
    code, _, err = rellset("--set", "Allow PC Pursuit?=yes", "Local PC Pursuit INDIAL=5551234",
                           "PC Pursuit Account Number=ACCT42", "PC Pursuit Password=s3cret", node)
    check(code == 0, "the PC Pursuit box's fields are set: %r" % err)
    got = read(cfg)
    check(got[608:610] == b"\x01\x00" and got[610:618] == b"5551234\x00"
          and got[624:631] == b"ACCT42\x00" and got[638:645] == b"s3cret\x00",
          "the PC Pursuit fields at their offsets: %r" % got[608:])
    _, out, _ = rellset("--show", node)
    check("PC Pursuit Password=(hidden; --show-secrets shows it)" in lines(out)
          and "s3cret" not in out, "--show hides the password")
    _, out, _ = rellset("--show-secrets", node)
    check("PC Pursuit Password=s3cret" in lines(out), "--show-secrets shows it")
    code, _, err = rellset("--set", "PC Pursuit Password=far too long pw", node)
    check(code == 1 and "s3cret" not in err and "far too" not in err,
          "a refused password is not echoed: %r" % err)


def odd_file_round_trips(top):
    """Bytes the form can never type and bytes behind the texts' ends: every line of --show
    given back keeps them all."""
    node = os.path.join(top, "odd")
    os.mkdir(node)
    cfg = bytearray(config_record(val_flags=["X-?x"], port=300, ld=7, dupe=-1, val_sec=-20,
                                  log_file="C:\\LOG FILE", in_dial=" " * 12,
                                  special="\nAT\x1b\x7f\t=x", pcp_pass="pw"))
    cfg[10:20] = b"?" * 10                      # a flag mask without its NUL
    cfg[44 + 70] = ord("q")                     # behind the initialisation string's NUL
    cfg[284 + 4] = 0xE9                         # a code page 437 letter
    cfg[638 + 13] = 0x01
    cfg = bytes(cfg)
    path = os.path.join(node, "RELLAVOX.CFG")
    with open(path, "wb") as f:
        f.write(cfg)
    os.chmod(path, 0o604)
    for option in ("--show", "--show-secrets"):
        code, out, err = rellset(option, node)
        check(code == 0, "%s of the odd file: %r" % (option, err))
        values = [l.split("=", 1)[1] for l in lines(out)]
        check(all(all(32 < ord(c) < 127 for c in v) for v in values
                  if v != "(hidden; --show-secrets shows it)"),
              "%s prints the values as visible ASCII, spaces included: %r" % (option, values))
        code, _, err = rellset("--set", *lines(out), node)
        check(code == 0, "every line of %s is taken back: %r" % (option, err))
        check(read(path) == cfg, "the file is identical after --set with %s's lines" % option)
    check(os.stat(path).st_mode & 0o777 == 0o604, "the replaced file keeps its mode")
    check(os.listdir(node) == ["RELLAVOX.CFG"], "under its own spelling, no temporary left")


def refused_value_changes_nothing(node):
    cfg = os.path.join(node, "rellavox.cfg")
    before, mtime = read(cfg), os.stat(cfg).st_mtime_ns
    cases = [
        (["COM Port=123"], "rellset: COM Port=123: 3 characters: the field takes at most 2"),
        (["Allow LD?=maybe"], "rellset: Allow LD?=maybe: neither YES nor NO"),
        (["Hangup String=AT H0"],
         "rellset: Hangup String=AT H0: a space at character 3: the form ends a text at its "
         "first space"),
        (["Com Prot=1"], 'rellset: no field is labelled "Com Prot"; the labels are:\n  COM Port\n'),
    ]
    for args, want in cases:
        code, out, err = rellset("--set", "Log=changed.log", *args, node)
        check(code == 1, "%s: status 1 (%d)" % (args, code))
        check(err.startswith(want), "%s names the field and why: %r" % (args, err))
        check(err.endswith("rellset: nothing was saved: %s is as it was\n" % cfg),
              "%s: says nothing was saved" % args)
        check(read(cfg) == before and os.stat(cfg).st_mtime_ns == mtime,
              "%s: the file is untouched" % args)


def link_kept(top):
    shared = os.path.join(top, "shared")
    os.mkdir(shared)
    target = os.path.join(shared, "RELLAVOX.CFG")
    with open(target, "wb") as f:
        f.write(bytes(CONFIG_SIZE))
    os.chmod(target, 0o644)
    node = os.path.join(top, "linked")
    os.mkdir(node)
    os.symlink(target, os.path.join(node, "RELLAVOX.CFG"))
    code, _, err = rellset("--set", "COM Port=4", node)
    check(code == 0, "--set through a link: %r" % err)
    check(os.path.islink(os.path.join(node, "RELLAVOX.CFG")), "the link is still a link")
    check(read(target) == config_record(port=4), "the file it names is replaced")
    check(stat.S_IMODE(os.stat(target).st_mode) == 0o644, "and keeps its mode")


def bad_command_lines(top):
    for args, want in ((["--bogus"], "rellset: unknown argument '--bogus'"),
                       (["--set"], "rellset: --set needs at least one LABEL=VALUE"),
                       (["--show", "--set", "COM Port=1"],
                        "rellset: --show and --set do not go together")):
        code, out, err = rellset(*args, cwd=top)
        check(code == 2 and err.startswith(want + "\nusage: rellset"),
              "%s: status 2 and the reason (%d, %r)" % (args, code, err))
    code, out, _ = rellset("--help")
    check(code == 0 and "--show-secrets" in out and "secret" in out,
          "--help tells of --show, --set and the secret output")
    code, _, err = rellset("--show", os.path.join(top, "nowhere"))
    check(code == 1 and err == "rellset: %s/nowhere is not a directory\n" % top,
          "--show of a missing directory: %r" % err)


def main():
    os.umask(0o022)
    top = tempfile.mkdtemp(prefix="rellset-settings-")
    try:
        nodes = nodes_from_a_loop(top)
        show_and_diff(nodes)
        password_hidden_unless_asked(nodes[2])
        odd_file_round_trips(top)
        refused_value_changes_nothing(nodes[0])
        link_kept(top)
        bad_command_lines(top)
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
