// The telnet layer of a network serial port, as pure byte handling (no sockets):
//   Decoder     splits what the server sends into data bytes, option negotiations,
//               sub-negotiations and other commands, one byte at a time;
//   encoders    escape data (IAC IAC) and build negotiations and sub-negotiations;
//   Negotiator  answers WILL/WONT/DO/DONT for the options we take part in and refuses the
//               rest, never answering a request that only confirms the current state, so
//               two ends cannot loop.
// Without the BINARY option a telnet CR travels as CR NUL; both directions handle that so a
// server that refuses BINARY still passes the modem's bytes unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rv::telnet {

inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kOptBinary = 0, kOptEcho = 1, kOptSga = 3, kOptComPort = 44;

// A short run of bytes to send: one escaped data byte, a negotiation, a sub-negotiation.
struct Bytes {
  std::array<std::uint8_t, 32> b{};
  std::size_t n = 0;
  void add(std::uint8_t v) {
    if (n < b.size()) b[n++] = v;
  }
  const std::uint8_t* begin() const { return b.data(); }
  const std::uint8_t* end() const { return b.data() + n; }
};

// One data byte: IAC doubled; CR followed by NUL when the link is not binary.
Bytes encode_data(std::uint8_t byte, bool binary);
// IAC cmd option (cmd is WILL, WONT, DO or DONT).
Bytes encode_negotiation(std::uint8_t cmd, std::uint8_t option);
// IAC SB option value... IAC SE, every IAC inside doubled. At most 8 value bytes.
Bytes encode_subnegotiation(std::uint8_t option, const std::uint8_t* value, std::size_t n);

struct Event {
  enum class Kind : std::uint8_t { none, data, negotiation, subnegotiation, command };
  Kind kind = Kind::none;
  std::uint8_t byte = 0;    // data: the byte; negotiation: WILL/WONT/DO/DONT; command: it
  std::uint8_t option = 0;  // negotiation: the option
};

class Decoder {
 public:
  static constexpr std::size_t kSubCapacity = 64;

  Event feed(std::uint8_t byte);
  // The server sends in binary mode: no NUL follows its CR.
  void set_binary(bool on) { binary_ = on; }

  // After a subnegotiation event: the bytes between IAC SB and IAC SE (option first),
  // cut at kSubCapacity; truncated() says whether bytes were cut.
  const std::uint8_t* sub_data() const { return sub_.data(); }
  std::size_t sub_size() const { return sub_n_; }
  bool truncated() const { return sub_cut_; }

 private:
  enum class State : std::uint8_t { data, cr, iac, negotiate, sub, sub_iac };
  Event after_iac(std::uint8_t byte);

  State state_ = State::data;
  bool binary_ = false;
  std::uint8_t pending_cmd_ = 0;
  std::array<std::uint8_t, kSubCapacity> sub_{};
  std::size_t sub_n_ = 0;
  bool sub_cut_ = false;
};

class Negotiator {
 public:
  enum class State : std::uint8_t { no, yes, asked };

  // Options this end is willing to do itself (answer DO with WILL) and willing to let the
  // other end do (answer WILL with DO). Everything else is refused.
  void accept_local(std::uint8_t option) { local_ok_[option] = true; }
  void accept_remote(std::uint8_t option) { remote_ok_[option] = true; }

  // Our own requests: WILL option / DO option (empty when already on or asked).
  Bytes request_local(std::uint8_t option);
  Bytes request_remote(std::uint8_t option);

  // The answer to a received negotiation (possibly nothing).
  Bytes receive(std::uint8_t cmd, std::uint8_t option);

  State local(std::uint8_t option) const { return local_[option]; }
  State remote(std::uint8_t option) const { return remote_[option]; }

 private:
  std::array<State, 256> local_{};
  std::array<State, 256> remote_{};
  std::array<bool, 256> local_ok_{};
  std::array<bool, 256> remote_ok_{};
};

}  // namespace rv::telnet
