// Text to the caller, to the log and to the modem always travels through eline: these
// helpers format it there (cut at eline's capacity) and hand it on.
#include <cstdarg>
#include <cstdio>

#include "door/core/door.h"

namespace rv {

namespace {

void vformat_eline(Text<200>& eline, const char* format, va_list ap) {
  int n = std::vsnprintf(eline.data(), eline.size(), format, ap);
  if (n < 0) eline[0] = '\0';
}

}  // namespace

void Door::send_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat_eline(eline, format, ap);
  va_end(ap);
  eline_out();
}

void Door::log_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat_eline(eline, format, ap);
  va_end(ap);
  update_log();
}

void Door::command_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat_eline(eline, format, ap);
  va_end(ap);
  command_out();
}

void Door::colour_prefix(int foreground) {
  format_text(aline, "\033[%dm\033[%dm\033[%dm", 1, foreground, 40);
}

}  // namespace rv
