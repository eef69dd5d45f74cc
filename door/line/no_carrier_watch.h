// The caller's keys as they come from a line whose carrier is judged by the modem's result
// codes: a modem that loses the call says so in its command mode with a line of its own,
// CR LF "NO CARRIER" CR LF, among what the caller typed. Bytes that may be the start of
// such a line (a line end, then the letters of NO CARRIER in order) are held back; they
// become keys as soon as a byte shows they are not, or when kHoldMs pass without one (the
// modem sends its line in one piece, a caller who presses Enter waits at most that long).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace rv {

class NoCarrierWatch {
 public:
  static constexpr std::int64_t kHoldMs = 500;

  // One byte from the line; true when it ends a NO CARRIER line.
  bool feed(std::uint8_t byte, std::int64_t now_ms);
  // Held bytes whose time is up become keys.
  void expire(std::int64_t now_ms);
  std::optional<std::int64_t> deadline() const;
  bool has_key() const { return !keys_.empty(); }
  std::uint8_t take_key();
  void clear();

 private:
  void release(std::size_t count);

  std::string held_;
  std::deque<std::uint8_t> keys_;
  std::int64_t last_ms_ = 0;
};

}  // namespace rv
