// What the checks of the caller's numbers found, per number (0 = home, 1 = data), and the
// choice made from them: locked out by another account, the caller's own record met in
// the user scan, how the number can be called back, the outdial node and prefix that
// reach it, the no-dial entry it matched, whether the caller may choose it; the number
// chosen, and whether the run began in the outdial network's off-peak window. A plain
// value: the checks fill the run's own, tests build one to start a later stage from.
#pragma once

#include <array>
#include <cstdint>

#include "common/fixed_text.h"
#include "door/terms/number.h"

namespace rv {

struct Verdicts {
  std::array<bool, 2> taken_by_other{}, own_record_seen{};
  std::array<NumberClass, 2> number_class{};
  std::array<Text<30>, 2> pcp_node{};
  std::array<Text<10>, 2> pcp_prefix{};
  // The no-dial entry each number matched (a prefix of at most 15 digits); empty when none,
  // NODIAL.LST when the list cannot be read, so no number can be checked.
  using NoDialEntry = Text<16>;
  std::array<NoDialEntry, 2> no_dial{};
  std::array<bool, 2> may_choose{};
  std::int16_t chosen_number = 0;
  bool pcp_window = false;  // the start time lies in the outdial network's off-peak window
};

}  // namespace rv
