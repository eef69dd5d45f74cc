// One of the caller's two telephone numbers as the run keeps it: the text as typed and
// the pieces every later decision works on (is it local, is it used by another account,
// can the outdial network reach it, what to dial), and the class the checks give it.
#pragma once

#include <cstdint>

#include "common/fixed_text.h"

namespace rv {

struct Number {
  Text<20> typed{};     // as the caller typed it (at most 19 characters)
  Text<20> digits{};    // its digits alone, in their order
  Text<4> area_code{};  // the three digits before the exchange; empty below ten digits
  Text<4> prefix{};     // the exchange: the three digits before the last four
  Text<5> suffix{};     // the last four digits
  // The values of the three pieces, leading zeros gone (055 is 55); area 0 = none.
  std::int16_t area = 0, pref = 0, suff = 0;
  // Seven digits or more: the number has its pieces. Otherwise the pieces are empty and
  // their values 0.
  bool good = false;
  // More digits than a number the door can dial as written (ten, or eleven beginning with
  // 1): a country code, an extension. Its pieces are its last ten digits, which the
  // duplicate check compares, but dialing them would call a stranger.
  bool too_long = false;

  // A number the door may call back: split, and dialable as the caller wrote it.
  bool callable() const { return good && !too_long; }
};

// How a number can be called back.
enum class NumberClass {
  long_distance,   // another area code
  home_area_toll,  // the home area code (or none) but an exchange not in the local list
  local,           // a local call
  pc_pursuit,      // reachable through the outdial network (never a local call)
};

}  // namespace rv
