// Splits a network serial port's address (HOST:PORT, [IPv6]:PORT) and checks its port number.
#include "common/protocol/network_address.h"

namespace rv {

// On success both parts are written to *out; on failure *out stays untouched and *why holds the
// reason. The port stays text, so "00023" passes and keeps its zeros.
bool parse_network_address(const std::string& text, NetworkAddress* out, std::string* why) {
  std::string host, port;
  if (!text.empty() && text[0] == '[') {
    std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      *why = "expected [IPv6 address]:PORT";
      return false;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // Splitting at the last colon leaves earlier ones in the host: ::1:23 gives host ::1, which is
    // refused below.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
      *why = "expected HOST:PORT";
      return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      *why = "an IPv6 address goes in brackets: [ADDRESS]:PORT";
      return false;
    }
  }
  if (host.empty()) {
    *why = "no host given";
    return false;
  }
  // At most five digits, so std::stoi cannot overflow or throw; the || below skips it when this
  // check fails.
  bool digits = !port.empty() && port.size() <= 5;
  for (char c : port) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535) {
    *why = "the port must be a number from 1 to 65535";
    return false;
  }
  out->host = host;
  out->port = port;
  return true;
}

}  // namespace rv
