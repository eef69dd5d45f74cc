// What a program writes to standard output while the terminal shows its screen model: on the
// PC that text landed on the screen at the cursor, and the ANSI driver turned "\033[2J" into
// a clear of the whole screen. ConsoleEcho does the same on the model and also keeps the
// printable text (as UTF-8, escape sequences left out), so it can be written to the real
// standard output once the terminal is restored and a failure message stays readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/platform/screen.h"

namespace rv {

class ConsoleEcho {
 public:
  using Keep = std::function<void(std::string_view utf8)>;
  ConsoleEcho(Screen& screen, Keep keep) : screen_(screen), keep_(std::move(keep)) {}

  void write(std::string_view bytes);

 private:
  void sequence_done(std::uint8_t final_byte);
  void clear_whole_screen();

  enum class State : std::uint8_t { text, esc, csi };
  Screen& screen_;
  Keep keep_;
  State state_ = State::text;
  int param_ = 0;
  bool plain_param_ = true;  // only digits so far
};

}  // namespace rv
