#!/usr/bin/python3
"""A modem behind a real RFC 2217 server (pyserial's PortManager), for tests.

Serves one client at a time on 127.0.0.1 (port 0 picks a free one; the chosen port is
printed as "PORT <n>" on stdout). Behind the telnet layer sits a fake serial port that plays
a modem:
  - carrier is up from the start (--carrier 0 to start without), the modem on line;
  - on line, every byte goes to the caller: in --mode echo (default) the caller echoes it,
    in --mode caller it is only recorded (--record); "+++" returns to command mode;
  - DTR falling drops the carrier;
  - in command mode a line starting with AT (ended by CR) is answered "\\r\\nOK\\r\\n"
    (ATD... with "\\r\\nCONNECT 2400\\r\\n" and carrier up, ATH drops the carrier).
In --mode callback the caller plays a whole callback validation: it reads the password from
the door's banner (the letters between "PASSWORD -------->" and "<--------"), answers the
selection prompt ("Q to Quit)") with --choice, is gone when DTR falls, and once called back
(ATD... gets carrier up and "\\r\\nCONNECT 2400\\r\\n" after --connect-delay seconds)
answers each "Please enter the PASSWORD? " with the password and CR.
Control lines on stdin:  send <hex>   carrier 0|1   close   quit
Every event is appended to the --log file as one line ("dtr 0", "purge in", "rx <hex>",
"password ABCD", "answer <hex>").
With --drop-at N the N-th AT command is not answered: the server closes the connection
(--drop-how close) or resets it (--drop-how reset) instead.
The process ends when stdin closes, on "quit", or after --timeout seconds.
"""
import argparse
import os
import re
import socket
import struct
import sys
import threading
import time

import serial.rfc2217 as rfc2217


class Log:
    def __init__(self, path):
        self.f = open(path, "a", buffering=1) if path else None
        self.lock = threading.Lock()

    def __call__(self, text):
        if self.f:
            with self.lock:
                self.f.write(text + "\n")


class Caller:
    """The caller of --mode callback: hears what the door sends and answers its prompts."""

    PASSWORD_BOX = re.compile(rb"PASSWORD -------->(?:\x1b\[[0-9;]*m)* ([A-Z]{4}) "
                              rb"(?:\x1b\[[0-9;]*m)*<--------")
    CHOICE_PROMPT = b"Q to Quit)"
    PASSWORD_PROMPT = b"Please enter the PASSWORD? "
    HEARD_LIMIT = 8192  # what is kept to search in; prompts and the box are far shorter

    def __init__(self, log, choice):
        self.log = log
        self.choice = choice.encode()
        self.password = None
        self.heard = bytearray()

    def hear(self, data):
        """What the caller types in answer to data (possibly nothing)."""
        self.heard += data
        if self.password is None:
            box = self.PASSWORD_BOX.search(self.heard)
            if box:
                self.password = box.group(1)
                self.log("password " + self.password.decode())
        answer = b""
        while True:
            found = [(self.heard.find(p), p) for p in (self.CHOICE_PROMPT, self.PASSWORD_PROMPT)]
            found = [(at, p) for at, p in found if at >= 0]
            if not found:
                break
            at, prompt = min(found)
            del self.heard[:at + len(prompt)]
            if prompt == self.CHOICE_PROMPT:
                answer += self.choice
            else:
                answer += (self.password or b"????") + b"\r"
        if len(self.heard) > self.HEARD_LIMIT:
            del self.heard[:-256]
        if answer:
            self.log("answer " + answer.hex())
        return answer


class ModemPort:
    """The serial port the server sees: settings, modem lines and the modem behind it."""

    def __init__(self, log, carrier, mode, record, caller=None, connect_delay=0.0, drop_at=0):
        self.log = log
        self.drop_at = drop_at  # the AT command that gets the connection dropped, 0: none
        self.commands = 0
        self.drop = None  # set per connection
        self.mode = mode
        self.caller = caller
        self.connect_delay = connect_delay
        self.report_lines = None  # the server's report of the modem lines to the client
        self.record = open(record, "ab", buffering=0) if record else None
        self.name = "modem-standin"
        self._baudrate = 2400
        self._bytesize = 8
        self._parity = "N"
        self._stopbits = 1
        self._rtscts = False
        self.xonxoff = False
        self._dtr = True
        self._rts = True
        self.break_condition = False
        self.cts = True
        self.dsr = True
        self.ri = False
        self.cd = carrier
        self.online = carrier
        self.escape = 0
        self.line = bytearray()
        self.send_to_client = None  # set per connection
        self.before_control = None  # hands on the data received ahead of a line change

    # Settings the server changes; each change is logged.
    def _prop(name):
        def get(self):
            return getattr(self, "_" + name)

        def set(self, value):
            setattr(self, "_" + name, value)
            self.log("%s %s" % (name, value))

        return property(get, set)

    baudrate = _prop("baudrate")
    bytesize = _prop("bytesize")
    parity = _prop("parity")
    stopbits = _prop("stopbits")
    rtscts = _prop("rtscts")

    @property
    def dtr(self):
        return self._dtr

    @dtr.setter
    def dtr(self, on):
        if self.before_control:
            self.before_control()
        self._dtr = bool(on)
        self.log("dtr %d" % self._dtr)
        if not on and self.cd:
            self.set_carrier(False)

    @property
    def rts(self):
        return self._rts

    @rts.setter
    def rts(self, on):
        if self.before_control:
            self.before_control()
        self._rts = bool(on)
        self.log("rts %d" % self._rts)

    def set_carrier(self, on):
        self.cd = bool(on)
        self.online = self.cd
        self.escape = 0
        self.log("carrier %d" % self.cd)

    def reset_input_buffer(self):
        if self.before_control:
            self.before_control()
        self.log("purge in")

    def reset_output_buffer(self):
        self.log("purge out")

    # The modem: in data mode (carrier up) bytes go to the caller, which echoes them
    # (--mode echo) or records them (--mode caller); "+++" returns to command mode. In
    # command mode lines starting with AT are answered.
    def from_client(self, data):
        self.log("rx " + data.hex())
        if self.record:
            self.record.write(data)
        heard = bytearray()  # this chunk's bytes for the caller, heard at once
        for b in data:
            if self.online:
                self.escape = self.escape + 1 if b == ord("+") else 0
                if self.mode == "echo":
                    self.send_to_client(bytes([b]))
                heard.append(b)
                if self.escape == 3:
                    self.escape = 0
                    self.online = False
                    self.log("escape")
                    self.send_to_client(b"\r\nOK\r\n")
                continue
            if b == 13:
                text = bytes(self.line).strip().upper()
                self.line.clear()
                if text.startswith(b"AT"):
                    self.at_command(text)
            elif len(self.line) < 200:
                self.line.append(b)
        if self.caller and heard:
            answer = self.caller.hear(bytes(heard))
            if answer:
                self.send_to_client(answer)

    def at_command(self, text):
        self.log("at " + text.decode("latin-1"))
        self.commands += 1
        if self.commands == self.drop_at and self.drop:
            self.log("drop")
            self.drop()
            return
        if text.startswith(b"ATD") and self.caller:
            threading.Timer(self.connect_delay, self.called_back).start()
        elif text.startswith(b"ATD"):
            self.send_to_client(b"\r\nCONNECT 2400\r\n")
            self.set_carrier(True)
        elif text.startswith(b"ATH"):
            self.send_to_client(b"\r\nOK\r\n")
            self.set_carrier(False)
        elif text.startswith(b"ATO") and self.cd:
            self.send_to_client(b"\r\nCONNECT 2400\r\n")
            self.online = True
        else:
            self.send_to_client(b"\r\nOK\r\n")


    def called_back(self):
        """The caller's modem answers: carrier first (the server reports it at once), then the
        connect message."""
        self.set_carrier(True)
        if self.report_lines:
            try:
                self.report_lines()
            except OSError:  # the client has gone meanwhile
                pass
        self.send_to_client(b"\r\nCONNECT 2400\r\n")


class Connection:
    """What PortManager writes to: the client socket, thread-safe."""

    def __init__(self, sock):
        self.sock = sock
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            try:
                self.sock.sendall(data)
            except OSError:
                pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--log", default="")
    ap.add_argument("--record", default="", help="file that receives every byte from the client")
    ap.add_argument("--carrier", type=int, default=1)
    ap.add_argument("--mode", choices=["echo", "caller", "callback"], default="echo")
    ap.add_argument("--choice", default="1", help="callback: the key for the selection prompt")
    ap.add_argument("--connect-delay", type=float, default=1.0,
                    help="callback: seconds from the dial command to carrier and CONNECT")
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--drop-at", type=int, default=0)
    ap.add_argument("--drop-how", choices=["close", "reset"], default="close")
    args = ap.parse_args()

    log = Log(args.log)
    caller = Caller(log, args.choice) if args.mode == "callback" else None
    port = ModemPort(log, bool(args.carrier), args.mode, args.record, caller,
                     args.connect_delay, args.drop_at)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(1)
    print("PORT %d" % listener.getsockname()[1], flush=True)

    state = {"manager": None, "conn": None}
    done = threading.Event()

    def control():
        for raw in sys.stdin:
            words = raw.split()
            if not words:
                continue
            if words[0] == "quit":
                break
            if words[0] == "carrier":
                port.set_carrier(words[1] == "1")
            elif words[0] == "send" and state["manager"]:
                data = bytes.fromhex(words[1])
                log("tx " + data.hex())
                state["conn"].write(b"".join(state["manager"].escape(data)))
            elif words[0] == "close" and state["conn"]:
                state["conn"].sock.shutdown(socket.SHUT_RDWR)
        done.set()

    threading.Thread(target=control, daemon=True).start()

    def serve():
        while not done.is_set():
            try:
                sock, _ = listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn = Connection(sock)
            log("connected")
            port.send_to_client = lambda data: conn.write(b"".join(manager.escape(data)))
            manager = rfc2217.PortManager(port, conn)
            port.report_lines = manager.check_modem_lines

            def drop(sock=sock):
                if args.drop_how == "reset":  # closing with a zero linger sends RST
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    sock.close()
                else:
                    sock.shutdown(socket.SHUT_RDWR)

            port.drop = drop
            state["manager"], state["conn"] = manager, conn
            while not done.is_set():
                try:
                    data = sock.recv(1024)
                except OSError:
                    break
                if not data:
                    break
                # The telnet filter carries out COM-port commands (DTR, RTS, purges) as it
                # reaches them; the data in front of a command is handed on first, so the
                # modem sees bytes and line changes in the order the client sent them.
                pending = bytearray()

                def hand_on():
                    if pending:
                        port.from_client(bytes(pending))
                        pending.clear()

                port.before_control = hand_on
                for byte in manager.filter(data):
                    pending += byte
                hand_on()
            log("disconnected")
            state["manager"] = None
            sock.close()

    threading.Thread(target=serve, daemon=True).start()

    deadline = time.monotonic() + args.timeout
    while not done.is_set() and time.monotonic() < deadline:
        manager = state["manager"]
        if manager is not None:
            try:
                manager.check_modem_lines()
            except OSError:
                pass
        done.wait(0.02)
    listener.close()
    os._exit(0)


if __name__ == "__main__":
    main()
