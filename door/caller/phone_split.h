// Phone splitting: a number as a caller typed it (brackets, dashes, spaces, a leading 1)
// reduced to its digits and split from the right into the last four digits, the exchange
// before them and, with ten digits or more, the area code before that. A leading 1 in front
// of those is ignored; more digits (a country code) make a number the door will not dial.
#pragma once

#include <string_view>

#include "door/terms/number.h"

namespace rv {

// The number `typed` (cut to 19 characters, as the run keeps it) split into its pieces.
// Pure: the same text always gives the same pieces.
Number split_number(std::string_view typed);

}  // namespace rv
