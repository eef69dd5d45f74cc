// The door exactly as `rellavox` runs it (terminal, ports, files), with the clock in time
// lapse: RELLAVOX_TIME_LAPSE (default 10) times faster, also for --check. A run reads its
// options and the environment as rellavox does. For real-process tests only.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/posix/system_clock.h"
#include "door/check/check_command.h"
#include "door/door_program.h"
#include "sim/time_lapse_clock.h"

int main(int argc, char** argv) {
  const char* factor = std::getenv("RELLAVOX_TIME_LAPSE");
  if (argc > 1 && std::string_view(argv[1]) == "--check") {
    rv::SystemClock real;
    rv::TimeLapseClock lapse(real, factor ? std::atoi(factor) : 10);
    return rv::run_check_command(std::vector<std::string>(argv + 2, argv + argc), lapse);
  }
  rv::DoorOptions options = rv::read_door_command_line(argc, argv).options;
  rv::read_door_environment(options);
  rv::SystemClock real_clock;
  rv::TimeLapseClock clock(real_clock, factor ? std::atoi(factor) : 10);
  return rv::run_door_program(options, clock);
}
