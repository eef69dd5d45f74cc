// Telnet byte handling for the caller's connection: commands off the input, Enter as one
// CR, 0xFF and bare CR escaped on the output.
#include "common/protocol/telnet_caller_session.h"

namespace rv {

void TelnetCallerSession::receive(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    telnet::Event e = decoder_.feed(bytes[i]);
    if (e.kind != telnet::Event::Kind::data) {
      if (bytes[i] == 0) cr_received_ = false;  // the NUL of CR NUL ended that Enter
      continue;
    }
    const bool after_cr = cr_received_;
    cr_received_ = e.byte == '\r';
    if (after_cr && e.byte == '\n') continue;  // CR LF is one Enter
    input_.push(e.byte);
  }
}

void TelnetCallerSession::put(const telnet::Bytes& b) {
  for (std::uint8_t v : b) output_.push(v);
}

bool TelnetCallerSession::send_data(std::uint8_t byte) {
  if (!can_send()) return false;
  if (cr_held_) {
    cr_held_ = false;
    output_.push('\r');
    if (byte == '\n') {
      output_.push('\n');
      return true;
    }
    output_.push(0);
  }
  if (byte == '\r') {
    cr_held_ = true;
    return true;
  }
  put(telnet::encode_data(byte, true));
  return true;
}

void TelnetCallerSession::finish_pending() {
  if (!cr_held_ || output_.room() < 2) return;
  cr_held_ = false;
  output_.push('\r');
  output_.push(0);
}

}  // namespace rv
