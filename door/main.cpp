// rellavox: the callback-validation door. Started by the BBS in the node directory, with
// the caller on line; takes no arguments.
#include "common/platform/posix/port_map.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/terminal.h"
#include "door/core/door.h"

int main() {
  rv::Screen screen;
  // Draws the screen when standard output is a terminal, is the keyboard when standard
  // input is one, and puts the terminal back on every way out.
  rv::Terminal terminal(screen);
  rv::TerminalStdOut out(terminal);
  rv::SystemClock clock;
  rv::Door door(rv::Platform{screen, terminal, clock, out, rv::open_port, "."});
  return door.run();
}
