// Text to the caller, to the log and to the modem always travels through scratch_text: these
// helpers format it there (cut at scratch_text's capacity) and hand it on.
#include <cstdarg>
#include <cstdio>

#include "door/core/door.h"

namespace rv {

namespace {

void vformat_scratch(Text<200>& scratch_text, const char* format, va_list ap) {
  int n = std::vsnprintf(scratch_text.data(), scratch_text.size(), format, ap);
  if (n < 0) scratch_text[0] = '\0';
}

}  // namespace

void Door::send_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat_scratch(scratch_text, format, ap);
  va_end(ap);
  send_scratch_text();
}

void Door::log_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat_scratch(scratch_text, format, ap);
  va_end(ap);
  update_log();
}

void Door::command_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat_scratch(scratch_text, format, ap);
  va_end(ap);
  command_out();
}

void Door::colour_prefix(int foreground) {
  format_text(pending_colour, "\033[%dm\033[%dm\033[%dm", 1, foreground, 40);
}

}  // namespace rv
