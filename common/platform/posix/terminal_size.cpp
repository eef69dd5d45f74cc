// Whether standard input and output are terminals, and whether the terminal is big enough.
#include "common/platform/posix/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace rv {

bool stdio_is_terminal() {
  return ::isatty(0) == 1 && ::isatty(1) == 1;
}

bool terminal_fits(int cols, int rows) {
  winsize ws{};
  if (::ioctl(1, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return true;
  return ws.ws_col >= cols && ws.ws_row >= rows;
}

}  // namespace rv
