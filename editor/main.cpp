// rellset: the full-screen editor of the door's configuration record, run in the directory
// that holds the file; --show and --set read and change the record from a script.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/help_version.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/terminal.h"
#include "common/platform/posix/terminal_size.h"
#include "editor/command_line.h"
#include "editor/editor.h"
#include "editor/fitting_keyboard.h"
#include "editor/settings_command.h"

namespace {

// Chooses between three runs: printing the record, changing it from arguments, or editing it on
// screen. main answers a help or version argument first, then parses the whole line into one
// command and acts on its mode. The two scripted modes share run_command, which needs no terminal
// and reports through PlainStdOut. The form runs in run_form, where the screen, terminal, keyboard
// and editor are built in that order, each on those before it. The status returned by either path
// becomes the exit status of the process.
constexpr const char* kUsage =
    "usage: rellset [--help | --version]\n"
    "       rellset --show [--show-secrets] [DIR]\n"
    "       rellset --set LABEL=VALUE... [DIR]\n"
    "Without options: the full-screen editor of the rellavox door's configuration\n"
    "file RELLAVOX.CFG in the current directory (any letter case); a missing file is\n"
    "created as a blank record. It needs a terminal of at least 80 x 25. F1 saves and\n"
    "leaves, ESC leaves without saving.\n"
    "\n"
    "--show prints every field of DIR's file (default: the current directory) as one\n"
    "LABEL=VALUE line, labelled and ordered as on the form; the PC Pursuit Password\n"
    "is hidden. --show-secrets prints it too, and its output is then a secret.\n"
    "\n"
    "--set changes the fields named, with the form's limits, and saves as the form\n"
    "does; a missing file is created. Quote each setting, as in \"COM Port=2\". Labels\n"
    "are matched in any letter case; spaces around the label and the value do not\n"
    "count. Values: YES or NO, numbers, and texts with \\\\ \\r \\n \\t \\e \\xNN escapes (a\n"
    "space inside is \\x20). A refused value names the field and why, and nothing is\n"
    "saved. Every line --show prints is taken back as it is, leaving the file\n"
    "unchanged.\n"
    "\n"
    "Environment: TERM (the terminal type), LANG / LC_ALL / LC_CTYPE (UTF-8 glyphs).\n"
    "\n"
    "Exit status: 0 when the form was left with F1 or ESC, or --show or --set did its\n"
    "job; 1 when there is no usable terminal, the file can be neither read nor\n"
    "created (or written by --set), a setting is refused, or the operator left a\n"
    "terminal too small for the form (ESC or Ctrl-C); 2 for an unknown argument.\n";

// Standard output and standard error as they are, for --show and --set.
class PlainStdOut : public rv::StdOut {
 public:
  // A short write is remembered instead of thrown, so the caller carries on and run_command turns
  // the flag into exit status 1 at the end.
  void write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) failed = true;
  }
  void report(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  // Set by write and never cleared, so one failed write marks the whole run as failed.
  bool failed = false;
};

// --show and --set: no terminal needed.
int run_command(const rv::EditorCommand& cmd) {
  PlainStdOut out;
  int status = 0;
  if (cmd.mode == rv::EditorCommand::Mode::show) {
    status = rv::show_config(cmd.dir, cmd.show_secrets, out);
  } else {
    // The writer is passed in as a function, so set_config decides when to save while the way of
    // replacing the file is settled here.
    status = rv::set_config(cmd.dir, cmd.settings, out,
                            [](const std::filesystem::path& p, std::span<const std::uint8_t> b) {
                              return rv::write_file_atomically(p, b);
                            });
  }
  // stdio buffers output, so a full disk or closed pipe may show only at the flush; both checks
  // are needed. A failure here returns 1 even when status is 0, so a script does not take cut
  // output for a complete listing.
  if (std::fflush(stdout) != 0 || out.failed) {
    out.report("rellset: cannot write to standard output");
    return 1;
  }
  return status;
}

// Returns the editor's own status, or 1 when the form could not start or was left by an exception.
// The locals refer to one another, so their order matters: destruction runs backwards, and the
// editor and keyboard go before the terminal and screen they use.
int run_form() {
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
    // Restored before printing, so the message does not land on a terminal still set up for the
    // form.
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
    // The handlers sit inside this function, so the terminal object is still alive when they hand
    // it their message.
    return editor.run();
  } catch (const rv::LeftTooSmall&) {
    terminal.keep_for_exit("rellset: left while the terminal was too small; nothing was saved.\n");
  } catch (const rv::KeyboardGone&) {
    terminal.keep_for_exit("rellset: the terminal went away; the form was left without saving.\n");
  } catch (const std::exception& e) {
    // Three calls build one line: the program name, the exception's text and the line end.
    terminal.keep_for_exit("rellset: ");
    terminal.keep_for_exit(e.what());
    terminal.keep_for_exit("\n");
  }
  // Reached only after one of the handlers above, since a normal end of the form has already
  // returned.
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Every argument is looked at before any is parsed, so a help request after other options is
  // still answered, and nothing is read or saved.
  for (std::string_view a : args)
    if (auto status =
            rv::help_or_version(a, "rellset", [](std::FILE* to) { std::fputs(kUsage, to); }))
      return *status;
  const rv::EditorCommand cmd = rv::parse_editor_command(args);
  switch (cmd.mode) {
    case rv::EditorCommand::Mode::bad:
      std::fprintf(stderr, "rellset: %s\n", cmd.error.c_str());
      std::fputs(kUsage, stderr);
      // Status 2 is kept for a bad command line; failures while doing the work give 1.
      return 2;
    case rv::EditorCommand::Mode::show:
    case rv::EditorCommand::Mode::set:
      return run_command(cmd);
    case rv::EditorCommand::Mode::form:
      break;
  }
  return run_form();
}
