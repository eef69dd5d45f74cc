// The demo's scenarios: a node directory, the emulated modem world and the caller, set up
// for one road a callback can take.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/sim/node_files.h"
#include "door/sim/scripted_caller.h"
#include "sim/modem_world.h"
#include "sim/sim_line.h"

namespace rv::sim {

struct ScenarioInfo {
  const char* name;
  const char* what;
};

// Every scenario, the default first.
const std::vector<ScenarioInfo>& scenarios();

class Scenario {
 public:
  // Null when there is no scenario of that name.
  static std::unique_ptr<Scenario> make(std::string_view name, VirtualClock& clock,
                                        bool ansi_caller);

  // Writes the node files and puts the world on the door's line, with the caller on line;
  // with two lines the world is on the dial line, on hook, and the caller is on the
  // other line (their telnet connection), which the caller plugs into.
  void start(const std::filesystem::path& dir, SimLine& line);

  NodeFiles node;
  ModemWorld world;
  ScriptedCaller caller;
  // The caller is on a telnet connection and is called back on the door's own modem.
  bool two_lines = false;

 private:
  explicit Scenario(VirtualClock& clock) : node(NodeFiles::sample()), world(clock) {}
};

}  // namespace rv::sim
