// The door exactly as `rellavox` runs it (terminal, ports, files), with the clock in time
// lapse: RELLAVOX_TIME_LAPSE (default 10) times faster, also for --check. A run reads its
// options and the environment as rellavox does. For real-process tests only.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/posix/port_map.h"
#include "common/platform/posix/stop_signals.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/terminal.h"
#include "door/check/check_command.h"
#include "door/core/door.h"
#include "sim/time_lapse_clock.h"

int main(int argc, char** argv) {
  const char* factor = std::getenv("RELLAVOX_TIME_LAPSE");
  if (argc > 1 && std::string_view(argv[1]) == "--check") {
    rv::SystemClock real;
    rv::TimeLapseClock lapse(real, factor ? std::atoi(factor) : 10);
    return rv::run_check_command(std::vector<std::string>(argv + 2, argv + argc), lapse);
  }
  rv::Screen screen;
  rv::Terminal terminal(screen);
  rv::TerminalStdOut out(terminal);
  // After the terminal: a stop signal ends the run in order, a second one through the
  // terminal's own way out.
  rv::StopSignals stop;
  rv::SystemClock real_clock;
  rv::TimeLapseClock clock(real_clock, factor ? std::atoi(factor) : 10);
  rv::DoorSetup setup;
  setup.options = rv::read_door_command_line(argc, argv).options;
  rv::read_door_environment(setup.options);
  rv::Door door(
      rv::Platform{screen, terminal, clock, out, rv::open_port, ".", &stop, rv::open_line_request},
      setup);
  return door.run();
}
