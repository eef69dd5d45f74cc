// The caller's line on standard input and output, for a BBS that runs the door with the
// caller's connection on them (a standard-I/O door, usually under a pty). The bytes pass
// as they are: the BBS's side of the pty does the telnet work.
//
// Both descriptors stay the BBS's: the door never closes them and never changes their
// flags (it polls before every read and writes in short pieces after a poll says there is
// room). When input is a terminal it is put into raw 8-bit mode (no echo, no line editing,
// no signals from keys) and given back as found when the line goes, on a signal too.
//
// "Carrier" means input is open: end of file or a hang-up on it is carrier lost for good,
// and bytes sent then go nowhere. DTR and RTS mean nothing here and switching them does
// nothing.
#pragma once

#include "common/platform/serial_line.h"

namespace rv {

inline constexpr int kStdioHandOverMs = 2000;

// in_fd and out_fd are normally 0 and 1; error says why they cannot carry a caller.
LineOpenResult open_stdio_line(int in_fd, int out_fd);

}  // namespace rv
