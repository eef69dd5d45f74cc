#include "door/door_program.h"

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/port_map.h"
#include "common/platform/posix/stderr_out.h"
#include "common/platform/posix/stop_signals.h"
#include "common/platform/posix/terminal.h"
#include "door/core/door.h"

namespace rv {

int run_door_program(const DoorOptions& options, Clock& clock) {
  DoorSetup setup;
  setup.options = options;
  Screen screen;
  if (options.stdio_caller) {
    // Standard input and output are the caller's: the local screen is not drawn, there is
    // no local keyboard, and the door's own messages go to standard error.
    NoKeyboard keyboard;
    StderrOut out;
    StopSignals stop;
    Door door(Platform{screen, keyboard, clock, out, open_port, ".", &stop, open_line_request},
              setup);
    return door.run();
  }
  // Draws the screen when standard output is a terminal, is the keyboard when standard
  // input is one, and puts the terminal back on every way out; the door's last screen stays
  // in the terminal afterwards.
  Terminal terminal(screen);
  terminal.show_last_screen_on_exit();
  TerminalStdOut out(terminal);
  // After the terminal: a stop signal ends the run in order, a second one through the
  // terminal's own way out.
  StopSignals stop;
  Door door(Platform{screen, terminal, clock, out, open_port, ".", &stop, open_line_request},
            setup);
  return door.run();
}

}  // namespace rv
