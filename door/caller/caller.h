// The caller as the run knows them from the drop file: who (name, city), their line (speed,
// ANSI), their access (level, flags), their time (login and limit), the drop file it all
// came from, and the two numbers as typed and split. A plain value: the drop-file readers
// fill it, tests build one; the run holds its own copy and raises level and flags in it
// when the caller is validated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/fixed_text.h"
#include "door/host/drop_file_in_use.h"
#include "door/terms/number.h"

namespace rv {

// The fastest speed a caller is held at: the most the status bar's "Baud: " field shows
// whole. A drop file giving more (none that a modem or telnet line reaches) counts as this.
inline constexpr std::uint32_t kMostCallerBaud = 999999;

struct Caller {
  Text<40> name{}, city{};
  // The line speed in bits per second, at most kMostCallerBaud; 0: the caller sits at the
  // local keyboard.
  std::uint32_t baud = 0;
  bool ansi = false;
  std::uint16_t level = 0;
  std::array<std::uint8_t, 4> flags{};  // A = bit 0 of the first byte ... Z = bit 1 of the fourth
  // The login, and the time limit from it.
  std::int16_t log_hour = 0, log_min = 0, limit_hour = 0, limit_min = 0;
  // The drop file read (which file, its device and inode, the caller it gave), which alone
  // the write-back writes into; none before it is read.
  std::optional<DropFileInUse> drop;
  // The caller's two numbers, 0 = home, 1 = data: as typed and split.
  std::array<Number, 2> numbers{};
};

// One number given twice (Synchronet keeps one and writes it as both): shown, offered and
// written to the callback history once.
inline bool one_number_twice(const Caller& c) {
  return c.numbers[0].good && c.numbers[1].good &&
         text_of(c.numbers[0].digits) == text_of(c.numbers[1].digits);
}

}  // namespace rv
