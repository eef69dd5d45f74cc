// One door node of several sharing one callback history, for the real-process test of the
// callback limits: the door's whole run over the emulated modem world in NODE_DIR (the
// sample node: Ada Lovelace, home number 217-555-1234 local), with the real files and the
// history's real lock. It waits for a line on standard input, so that several nodes start
// their runs at the same moment, then runs; she picks number 1 and, called back, types the
// password.
//   history_node NODE_DIR HISTORY NUMBER_LIMIT
// Prints "offered" or "refused" (number 1 at the prompt) and the run's end reason.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/core/door.h"
#include "door/sim/node_files.h"
#include "door/sim/scripted_caller.h"
#include "sim/modem_world.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: history_node NODE_DIR HISTORY NUMBER_LIMIT\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  rv::sim::NodeFiles::sample().write_to(dir);

  rv::VirtualClock clock(rv::VirtualClock::at(2026, 12, 22, 20, 5));
  rv::HayesCore::Options quiet;
  quiet.stored.echo = false;
  rv::ModemWorld world(clock, quiet);
  rv::ScriptedCaller caller;
  auto line = std::make_unique<rv::SimLine>(clock);
  world.attach(*line);
  caller.on("Select number for callback?", "1", 2500);
  caller.on("Please enter the PASSWORD? ", "{password}\r", 3000);
  world.phone().add("555-1234", rv::Answer::after_rings(2, caller));
  world.modem().start_connected(caller, 2400);

  rv::Screen screen;
  rv::NoKeyboard keyboard;
  rv::StringStdOut out;
  rv::DoorSetup setup;
  setup.options.history_file = argv[2];
  setup.options.number_limit = std::atoi(argv[3]);
  setup.options.account_limit = 0;
  rv::SystemClock lock_clock;  // the other node is a real process: its lock is waited for
  setup.history_lock_clock = &lock_clock;
  rv::Door door(rv::Platform{screen, keyboard, clock, out,
                             [&](int) {
                               return rv::LineOpenResult{std::move(line), ""};
                             },
                             dir},
                setup);

  std::string go;
  std::getline(std::cin, go);
  door.run();
  const bool offered = caller.received().find("(1, Q to Quit)") != std::string::npos;
  std::printf("%s %s\n", offered ? "offered" : "refused",
              door.ended() ? std::string(rv::to_string(door.ended()->why)).c_str() : "?");
  return 0;
}
