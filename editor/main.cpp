// rellset: the full-screen editor of the door's configuration record. Run in the directory
// that holds the file; takes no arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/terminal.h"
#include "common/platform/posix/terminal_size.h"
#include "editor/editor.h"
#include "editor/fitting_keyboard.h"

int main() {
  if (!rv::stdio_is_terminal()) {
    std::fputs("rellset needs a terminal: run it from a terminal of at least 80 x 25.\n", stderr);
    return 1;
  }
  rv::Screen screen;
  // Draws the screen, is the keyboard, and puts the terminal back on every way out.
  rv::Terminal terminal(screen);
  // A terminal that curses cannot drive (TERM unknown, dumb, or without cursor placement)
  // would leave the form invisible while keys still edit it: refuse it instead.
  if (!terminal.drawing()) {
    terminal.restore();
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "rellset cannot draw its form on this terminal (TERM=%s).\n",
                 term ? term : "");
    return 1;
  }
  rv::TerminalStdOut out(terminal);
  rv::SystemClock clock;
  rv::FittingKeyboard keys(
      terminal, [] { return rv::terminal_fits(rv::Screen::kCols, rv::Screen::kRows); },
      [&terminal] { terminal.screen_changed(); });
  rv::Editor editor(screen, keys, clock, out, ".");
  try {
    return editor.run();
  } catch (const rv::KeyboardGone&) {
    terminal.keep_for_exit("rellset: the terminal went away; the form was left without saving.\n");
  } catch (const std::exception& e) {
    terminal.keep_for_exit("rellset: ");
    terminal.keep_for_exit(e.what());
    terminal.keep_for_exit("\n");
  }
  return 1;
}
