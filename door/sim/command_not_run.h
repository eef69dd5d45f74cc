// The --on-validated program as the demo and a rehearsal meet it: never started. The
// arguments it would be run with are kept to be shown, and it counts as having ended with
// status 0, so the run goes on as after an upgrade written.
#pragma once

#include <string>
#include <vector>

#include "door/host/command_runner.h"

namespace rv::sim {

class CommandNotRun final : public CommandRunner {
 public:
  CommandOutcome run(const std::vector<std::string>& argv, Clock&, std::int64_t) override {
    runs.push_back(argv);
    CommandOutcome o;
    o.started = true;
    o.exited = true;
    return o;
  }
  std::vector<std::vector<std::string>> runs;  // each run's arguments, the program first
};

}  // namespace rv::sim
