// The local keyboard as the DOS programs saw it: a character code, or an extended key
// (0 followed by its scan code). Key keeps the two apart: a typed ';' (59) is not F1 (59).
#pragma once

#include <cstdint>
#include <stdexcept>

#include "common/platform/wait_source.h"

namespace rv {

namespace scan {
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                              F8 = 66, F9 = 67, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75,
                              Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
}

struct Key {
  enum class Kind : std::uint8_t { character, extended };
  Kind kind = Kind::character;
  std::uint8_t code = 0;

  static constexpr Key ch(std::uint8_t c) { return {Kind::character, c}; }
  static constexpr Key ext(std::uint8_t scan_code) { return {Kind::extended, scan_code}; }
  constexpr bool is_extended() const { return kind == Kind::extended; }
  constexpr bool operator==(const Key&) const = default;
};

inline constexpr std::uint8_t kEnter = 13, kEsc = 27, kBackspace = 8;

class Keyboard : public WaitSource {
 public:
  // False when there is no local keyboard at all (a door started with no terminal).
  virtual bool present() const = 0;
  // A key is waiting (never blocks).
  virtual bool key_waiting() = 0;
  // The next key; blocks until one comes. Only called when present().
  virtual Key read_key() = 0;
  bool ready() override { return key_waiting(); }
};

// A scripted keyboard with no keys left: a test asked for more keys than it scripted.
struct KeyboardExhausted : std::runtime_error {
  KeyboardExhausted() : std::runtime_error("scripted keyboard has no more keys") {}
};

}  // namespace rv
