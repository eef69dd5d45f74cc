// rellset: the full-screen editor of the door's configuration record. Run in the directory
// that holds the file; takes no arguments but --help and --version.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "common/help_version.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/terminal.h"
#include "common/platform/posix/terminal_size.h"
#include "editor/editor.h"
#include "editor/fitting_keyboard.h"

namespace {

constexpr const char* kUsage =
    "usage: rellset [--help | --version]\n"
    "The full-screen editor of the rellavox door's configuration file RELLAVOX.CFG in the\n"
    "current directory (any letter case); a missing file is created as a blank record.\n"
    "It needs a terminal of at least 80 x 25. F1 saves and leaves, ESC leaves without saving.\n"
    "\n"
    "Environment: TERM (the terminal type), LANG / LC_ALL / LC_CTYPE (UTF-8 glyphs).\n"
    "\n"
    "Exit status: 0 when the form was left with F1 or ESC; 1 when there is no usable\n"
    "terminal, the file can be neither read nor created, or the operator left a terminal too\n"
    "small for the form (ESC or Ctrl-C); 2 for an unknown argument.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (auto status =
            rv::help_or_version(a, "rellset", [](std::FILE* to) { std::fputs(kUsage, to); }))
      return *status;
    std::fprintf(stderr, "rellset: unknown argument '%s'\n", argv[i]);
    std::fputs(kUsage, stderr);
    return 2;
  }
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
  terminal.set_too_small_hint("ESC or Ctrl-C leaves rellset without saving.");
  rv::TerminalStdOut out(terminal);
  rv::SystemClock clock;
  rv::FittingKeyboard keys(
      terminal, [] { return rv::terminal_fits(rv::Screen::kCols, rv::Screen::kRows); },
      [&terminal] { terminal.screen_changed(); });
  rv::Editor editor(screen, keys, clock, out, ".");
  try {
    return editor.run();
  } catch (const rv::LeftTooSmall&) {
    terminal.keep_for_exit("rellset: left while the terminal was too small; nothing was saved.\n");
  } catch (const rv::KeyboardGone&) {
    terminal.keep_for_exit("rellset: the terminal went away; the form was left without saving.\n");
  } catch (const std::exception& e) {
    terminal.keep_for_exit("rellset: ");
    terminal.keep_for_exit(e.what());
    terminal.keep_for_exit("\n");
  }
  return 1;
}
