// The caller's line on a telnet connection the BBS lends the door: a connected stream
// socket, inherited as a descriptor (the handle a socket door finds in its drop file). The
// telnet work is TelnetCallerSession's; this backend reads and writes the socket.
//
// The descriptor stays the BBS's: the door never closes it, never shuts it down and never
// changes its flags (reads and writes ask for no blocking each time instead), so the caller
// is back with the BBS when the door ends. Leaving, the line hands what was sent to the
// socket first (at most kSocketHandOverMs).
//
// "Carrier" means the connection is open: the client closing or resetting it is carrier
// lost for good, and bytes sent then go nowhere. DTR and RTS mean nothing on a socket and
// switching them does nothing; purging drops what has arrived and not been read.
#pragma once

#include "common/platform/serial_line.h"

namespace rv {

inline constexpr int kSocketHandOverMs = 2000;

// fd must be a connected stream socket; otherwise error says what it is instead.
LineOpenResult open_socket_line(int fd);

}  // namespace rv
