// A serial line on a network serial port that speaks RFC 2217 (telnet COM-port control),
// as serial device servers and ser2net offer it. The telnet and COM-port work is
// Rfc2217Session's; this backend owns the TCP connection.
//
// Opening connects (IPv4 or IPv6, at most kConnectTimeoutMs), negotiates COM-port control
// (at most kNegotiateTimeoutMs; a server that refuses it or never answers is no modem
// port) and waits up to kFirstStateTimeoutMs for the first modem-state report. Until the
// server reports the modem lines the carrier counts as present; the sysop is told so once.
// A refused, reset or closed connection is carrier lost for good, and bytes sent then go
// nowhere. Closing hands everything sent over to the server first (at most
// kCloseTimeoutMs) and sends no DTR off (whether the server drops DTR then is its setting).
#pragma once

#include <string>

#include "common/protocol/network_address.h"
#include "common/platform/serial_line.h"

namespace rv {

inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr int kNegotiateTimeoutMs = 3000;
inline constexpr int kFirstStateTimeoutMs = 1000;
// A server that never confirms a purge of its receive buffer: received data flows again
// after this long.
inline constexpr int kPurgeConfirmTimeoutMs = 1000;
// A command (DTR and RTS, a purge) behind a queue the server does not take: how long the
// door waits for room before it counts the server as gone.
inline constexpr int kCommandRoomTimeoutMs = 2000;
// Closing: how long the door waits for the server to take what was sent and close its end.
inline constexpr int kCloseTimeoutMs = 2000;

// address is what follows "rfc2217://". On failure, error holds the reason only.
LineOpenResult open_rfc2217_line(const std::string& address);

}  // namespace rv
