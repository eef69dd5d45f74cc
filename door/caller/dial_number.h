// The part of a callback's dial line after the modem's dialing prefix, as the door sends
// it: one builder for the dial step and for the check of the numbers the door will not
// call, so the two can never disagree.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"

namespace rv {

enum class DialForm {
  local,            // 555-1234 (also what an outdial modem dials)
  toll_home_area,   // 1-555-1234
  toll_other_area,  // 1-404-555-1234: the area code in decimal
};

Text<24> dial_number(DialForm form, std::int16_t area, std::string_view exchange,
                     std::string_view line);

}  // namespace rv
