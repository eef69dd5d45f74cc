// The settings a Hayes modem's commands change and ATZ puts back: echo, result form, the
// result set (X), speaker, what carrier detect and DTR mean (&C, &D), and the S registers.
#pragma once

#include <array>
#include <cstdint>

namespace rv {

struct HayesProfile {
  static constexpr int kRegisters = 100;  // S0..S99

  bool echo = true;      // E1
  bool verbose = true;   // V1
  bool quiet = false;    // Q0
  int result_set = 4;    // X4: speeds, NO DIAL TONE and BUSY
  int speaker = 1;       // M1
  int volume = 2;        // L2
  int carrier_mode = 1;  // &C1: carrier detect follows the call (&C0: always on)
  int dtr_mode = 2;      // &D2: DTR off hangs up
  std::array<std::uint8_t, kRegisters> s = defaults();

  std::uint8_t auto_answer_rings() const { return s[0]; }
  char escape_char() const { return static_cast<char>(s[2]); }
  bool escape_enabled() const { return s[2] <= 127; }
  char cr() const { return static_cast<char>(s[3]); }
  char lf() const { return static_cast<char>(s[4]); }
  char backspace() const { return static_cast<char>(s[5]); }
  std::int64_t dial_tone_wait_ms() const { return std::int64_t{s[6] < 2 ? 2 : s[6]} * 1000; }
  std::int64_t carrier_wait_ms() const { return std::int64_t{s[7]} * 1000; }
  std::int64_t comma_pause_ms() const { return std::int64_t{s[8]} * 1000; }
  std::int64_t guard_ms() const { return std::int64_t{s[12]} * 20; }  // fiftieths of a second
  // X levels that report the speed, NO DIAL TONE and BUSY (the others say CONNECT and
  // NO CARRIER instead).
  bool shows_speed() const { return result_set >= 1; }
  bool detects_dial_tone() const { return result_set == 2 || result_set == 4; }
  bool detects_busy() const { return result_set >= 3; }

  static constexpr std::array<std::uint8_t, kRegisters> defaults() {
    std::array<std::uint8_t, kRegisters> r{};
    r[2] = 43;  // escape '+'
    r[3] = 13;  // CR
    r[4] = 10;  // LF
    r[5] = 8;   // BS
    r[6] = 2;   // s to wait for dial tone
    r[7] = 50;  // s to wait for carrier
    r[8] = 2;   // s of a comma in a dial string
    r[9] = 6;
    r[10] = 14;
    r[11] = 95;
    r[12] = 50;  // escape guard time, fiftieths of a second
    return r;
  }
};

}  // namespace rv
