// A line other than the four COM ports: the caller's telnet connection lent as a socket
// descriptor, the caller on standard input and output, or the door's own modem that it
// calls the caller back on when the caller is not on a modem line of the BBS.
#pragma once

#include <string>

namespace rv {

struct LineRequest {
  enum class Kind { socket, stdio, dial };
  Kind kind = Kind::dial;
  int fd = -1;         // socket: the descriptor the drop file names
  std::string device;  // dial: a device path, or rfc2217://HOST:PORT
  std::string origin;  // dial: where the device was named ("--dial", "RELLAVOX_DIAL")
};

}  // namespace rv
