// rellavox --check: runs the node check (and the modem check with --modem) and prints its
// lines and the summary.
#include "door/check/check_command.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/port_map.h"
#include "common/platform/posix/stop_signals.h"
#include "common/platform/screen.h"
#include "common/platform/signal_name.h"
#include "common/platform/std_out.h"
#include "door/check/check_context.h"
#include "door/check/modem_check.h"
#include "door/check/node_check.h"
#include "door/check/option_pair.h"

namespace rv {

namespace {

PortDevice real_port_device(int port) {
  PortDevice d;
  d.variable = "RELLAVOX_COM" + std::to_string(port);
  const char* v = std::getenv(d.variable.c_str());
  d.from_environment = v && *v;
  d.device = device_for_port(port);
  return d;
}

// Problem and warning lines are coloured for a terminal, never into a pipe or a file, and
// not when NO_COLOR is set to anything (no-color.org) or the terminal is "dumb".
bool colour_wanted() {
  const char* no_color = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && !(no_color && *no_color) &&
         !(term && std::string_view(term) == "dumb");
}

// The run's options that come with a value and that the check reads.
bool takes_option_pair(std::string_view arg) {
  static constexpr std::array<std::string_view, 7> kPairs = {
      "-D",        "--drop-file",  "--user-base", "--on-validated",
      "--carrier", "--dial-pause", "--dial-wait"};
  return std::find(kPairs.begin(), kPairs.end(), arg) != kPairs.end();
}

void print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int run_check_command(const std::vector<std::string>& args, Clock& clock) {
  NodeCheckSetup setup;
  setup.port_device = real_port_device;
  setup.door_parent = static_cast<long>(::getppid());
  bool dir_given = false, modem = false;
  int stop_signal = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--modem") {
      modem = true;
      continue;
    }
    // The run's own host options, so the check finds the files that run would.
    if (a == "--moduser-dat") {
      setup.run_options.moduser_dat = true;
      continue;
    }
    // The run's lines: where the caller is, and the dial line.
    if (a == "--stdio") {
      setup.run_options.stdio_caller = true;
      continue;
    }
    if (a == "--dial" && i + 1 < args.size()) {
      setup.run_options.dial_line = args[++i];
      setup.run_options.dial_line_origin = "--dial";
      continue;
    }
    // The run's own files and modem options, so the check finds the files that run would
    // and the modem check judges as it would.
    if (takes_option_pair(a) && i + 1 < args.size()) {
      if (const std::string problems = merge_option_pair(a, args[i + 1], setup.run_options);
          !problems.empty()) {
        std::fprintf(stderr, "rellavox --check: %s", problems.c_str());
        return 2;
      }
      ++i;
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr,
                   "rellavox --check: unknown option %s\nusage: rellavox --check [DIR] [--modem "
                   "[--carrier line|results|auto]] [-D PATH] [--user-base PATH|none] "
                   "[--on-validated \"...\"] "
                   "[--moduser-dat] [--dial PORT] [--stdio]\n",
                   a.c_str());
      return 2;
    }
    if (dir_given) {
      std::fprintf(stderr, "rellavox --check: one node directory only\n");
      return 2;
    }
    setup.dir = a;
    dir_given = true;
  }
  read_door_environment(setup.run_options);
  NodeCheckReport report = check_node(setup);
  const bool colour = colour_wanted();
  for (const CheckLine& line : report.lines) print(check_line_text(line, colour));
  std::fflush(stdout);
  if (modem) {
    if (!report.config) {
      const CheckLine line{CheckLevel::problem,
                           "modem: not tried: there is no configuration to take the port and "
                           "strings from"};
      print(check_line_text(line, colour));
      report.lines.push_back(line);
    } else {
      // The door's own exchange runs over an undrawn screen and no keyboard: what it shows is
      // printed here line by line instead.
      Screen screen;
      NoKeyboard keyboard;
      StringStdOut out;
      // Ctrl-C in a wait ends the check in order: the port gets its settings back.
      StopSignals stop;
      // With a dial line of its own the door sends its modem strings there: that is the
      // modem tried.
      std::function<LineOpenResult(int)> open = open_port;
      std::string line_name;  // empty: the configured COM port
      if (const std::optional<std::string>& dial = setup.run_options.dial_line) {
        line_name = "The dial line " + *dial;
        print("modem: trying the dial line " + *dial + " (from " +
              setup.run_options.dial_line_origin + "), where a run sends its modem strings");
        const LineRequest request{LineRequest::Kind::dial, -1, *dial,
                                  setup.run_options.dial_line_origin};
        open = [request](int) { return open_line_request(request); };
      }
      ModemCheckSetup m{Platform{screen, keyboard, clock, out, open, setup.dir, &stop},
                        *report.config,
                        report.caller_speed,
                        [](const std::string& s) {
                          print(s);
                          std::fflush(stdout);
                        },
                        [colour](const CheckLine& l) {
                          print(check_line_text(l, colour));
                          std::fflush(stdout);
                        },
                        &stop_signal,
                        setup.run_options.carrier,
                        setup.run_options.dial_pause_s,
                        line_name};
      for (CheckLine& l : check_modem(m)) report.lines.push_back(std::move(l));
    }
  }
  if (stop_signal != 0) {
    print("rellavox --check " + check::shown_path(setup.dir) + ": stopped by " +
          signal_name(stop_signal) + " before the modem check ended");
    std::fflush(stdout);
    return 128 + stop_signal;
  }
  print(check_summary(setup.dir, report.lines));
  std::fflush(stdout);
  return check_exit_status(report.lines);
}

}  // namespace rv
