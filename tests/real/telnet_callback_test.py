#!/usr/bin/python3
"""A telnet caller called back on the door's own modem, with real processes. The test is the
BBS: it accepts a real TCP connection from the caller's telnet client (also the test) and
lends the door the socket, inherited as a descriptor and named on line 2 of DOOR32.SYS
(comm type 2). The door (build/bin/rellavox_time_lapse, the door's code with its clock twice
as fast) calls back on its dial line, RELLAVOX_DIAL, the installed rellavox-modem program's
pty with --answer: its terminal is the caller at home, whose modem answers after two rings.

The caller reads the password off the banner on the telnet connection, picks number 1,
answers the callback and types the password there. Checked: exit 0, the password prompt
and "Password correct." on the call and never on the telnet connection, the account
upgraded told on the telnet connection, MODUSER.DAT and the log; and after the door ended,
the telnet connection is still open and usable both ways between the BBS and the caller.
Bounded: the run takes about 45 s.
"""
import os
import socket
import subprocess
import sys
import tempfile

from door_run import ModemProgram, call_back_on_dial_line, callback_node, check, collect, \
    failures, validated_on_two_lines, wait_for

BIN = os.path.abspath(sys.argv[1])
RUN_LIMIT_S = 120


def main():
    with tempfile.TemporaryDirectory() as d:
        listener = socket.create_server(("127.0.0.1", 0))
        client = socket.create_connection(listener.getsockname())
        bbs_side, _ = listener.accept()
        listener.close()
        handle = bbs_side.fileno()
        door32 = "\r\n".join(["2", str(handle), "38400", "Test BBS", "1", "Ada Caller",
                              "Ada Caller", "10", "60", "1", "1"]) + "\r\n"
        callback_node(d, os.path.join(d, "door.log"), init="AT&FE0V1X4&C1&D2", off="ATM0H1",
                      drop=("DOOR32.SYS", door32.encode()))

        modem = ModemProgram(BIN, "--answer", timeout=RUN_LIMIT_S)
        on_call, on_telnet = modem.seen, bytearray()
        telnet_reader = collect(lambda: client.recv(4096), on_telnet)

        env = dict(os.environ, RELLAVOX_DIAL=modem.device, RELLAVOX_TIME_LAPSE="2", TERM="dumb")
        door = subprocess.Popen([os.path.join(BIN, "rellavox_time_lapse"), "--moduser-dat"],
                                cwd=d, env=env, pass_fds=(handle,), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        errors = call_back_on_dial_line(door, modem, on_telnet, client.sendall,
                                        "the telnet connection")
        print(errors)
        log = validated_on_two_lines(d, door, on_call, on_telnet, "the telnet connection")
        check(b"Carrier dropped properly." not in log, "the telnet connection was never hung up")

        # The door is gone; the connection is the BBS's and still up both ways.
        bbs_side.sendall(b"Back at the BBS main menu\r\n")
        check(wait_for(lambda: b"Back at the BBS main menu" in on_telnet, 10),
              "the BBS still reaches the caller over the connection")
        check(telnet_reader.is_alive(), "the caller's side has not seen the connection close")
        client.sendall(b"G")
        bbs_side.settimeout(10)
        try:
            got = bbs_side.recv(16)
        except OSError:
            got = b""
        check(got == b"G", "the caller's key reaches the BBS (got %r)" % got)
        client.close()
        bbs_side.close()
    return 1 if failures else 0


if __name__ == "__main__":
    status = main()
    if status == 0:
        print("PASS")
    sys.exit(status)
