// The address of a network serial port as the sysop writes it after rfc2217://: HOST:PORT,
// or [IPv6 address]:PORT. Pure text handling; the connection is Rfc2217Line's.
#pragma once

#include <string>

namespace rv {

struct NetworkAddress {
  std::string host;
  std::string port;
};

// "HOST:PORT" or "[IPv6]:PORT" (without the rfc2217:// prefix). False with a reason when
// it is not of that form.
bool parse_network_address(const std::string& text, NetworkAddress* out, std::string* why);

}  // namespace rv
