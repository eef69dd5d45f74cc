// rellavox --test-call: reads the node's configuration, then makes the test call on the
// port the configuration names, printing what it does as it does it.
#include "door/check/test_call_command.h"

#include <cstdio>

#include "common/config_record.h"
#include "common/node_dir.h"
#include "common/platform/no_keyboard.h"
#include "common/platform/posix/port_map.h"
#include "common/platform/posix/stop_signals.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/check/option_pair.h"
#include "door/check/test_call.h"
#include "door/terms/door_options.h"

namespace rv {

namespace {

constexpr const char* kUsage =
    "usage: rellavox --test-call NUMBER [--carrier line|results|auto] [--dial-wait S]\n";

void print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int run_test_call_command(const std::vector<std::string>& args, Clock& clock) {
  std::vector<std::string> numbers;
  // A run's own modem options, so the call is judged and waited for as that run would.
  DoorOptions modem_options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--carrier" || a == "--dial-wait") && i + 1 < args.size()) {
      if (const std::string problems = merge_option_pair(a, args[i + 1], modem_options);
          !problems.empty()) {
        std::fprintf(stderr, "rellavox --test-call: %s%s", problems.c_str(), kUsage);
        return 2;
      }
      ++i;
      continue;
    }
    if (a.size() >= 2 && a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "rellavox --test-call: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    numbers.push_back(a);
  }
  if (numbers.size() != 1) {
    std::fprintf(stderr, "rellavox --test-call: %s\n%s",
                 numbers.empty() ? "give the number to dial, for example 555-1234"
                                 : ("one number only; " + numbers[1] + " is one too many").c_str(),
                 kUsage);
    return 2;
  }
  const std::string& number = numbers[0];
  if (const std::string problem = test_call_number_problem(number); !problem.empty()) {
    std::fprintf(stderr, "rellavox --test-call: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }
  DoorConfig config;
  std::string why;
  const std::filesystem::path config_file = find_file(".", kConfigFileName);
  if (!read_config_file(config_file, config, &why)) {
    std::fprintf(stderr,
                 "rellavox --test-call: cannot read %s: %s: run it in the node directory, "
                 "whose RELLAVOX.CFG names the port and the modem strings (make one with "
                 "rellset)\n",
                 config_file.c_str(), why.c_str());
    return 1;
  }
  // The door's exchange runs over an undrawn screen and no keyboard: what it does is
  // printed here line by line instead.
  Screen screen;
  NoKeyboard keyboard;
  StringStdOut out;
  // Ctrl-C in a wait ends the call in order: the modem back on hook, the port's settings
  // back.
  StopSignals stop;
  TestCallSetup setup{Platform{screen, keyboard, clock, out, open_port, ".", &stop},
                      config,
                      number,
                      print,
                      [](const CheckLine& l) { print(check_line_text(l)); },
                      modem_options.carrier,
                      modem_options.dial_wait_s};
  const TestCallResult result = test_call(setup);
  print(test_call_summary(number, result));
  return test_call_exit_status(result);
}

}  // namespace rv
