// printf-style text of the door's own for the caller, the modem and the log: cut at 199
// bytes, empty when the format cannot be used.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "common/fixed_text.h"

namespace rv {

using FormattedText = Text<200>;

inline FormattedText vformatted(const char* format, va_list ap) {
  FormattedText text{};
  if (std::vsnprintf(text.data(), text.size(), format, ap) < 0) text[0] = '\0';
  return text;
}

}  // namespace rv
