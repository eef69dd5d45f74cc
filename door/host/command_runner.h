// Running the --on-validated program: without a shell, its standard input and output on
// /dev/null (the caller may be on the door's own), its standard error the door's, no other
// descriptor of the door's (the modem's line stays the door's alone). The wait for it goes
// through the door's clock and is bounded; a program still running then is killed by its
// process id. A stand-in records the arguments in tests on virtual time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rv {

class Clock;

struct CommandOutcome {
  bool started = false;
  std::string error;    // why it could not be started
  bool exited = false;  // it ended by itself with exit_status
  int exit_status = 0;
  int signal = 0;          // it was ended by this signal
  bool timed_out = false;  // killed after the wait's bound
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual CommandOutcome run(const std::vector<std::string>& argv, Clock& clock,
                             std::int64_t limit_ms) = 0;
};

// fork and execve; the program is looked up in PATH when its name has no slash.
CommandRunner& system_command_runner();

// "exited with status 0", "was killed by signal 9 after 20 seconds", ...
std::string outcome_text(const CommandOutcome& outcome, std::int64_t limit_ms);

}  // namespace rv
