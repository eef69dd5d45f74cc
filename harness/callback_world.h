// A whole door run against the emulated modem world: the node directory of the sample
// node, the BBS's modem on the door's line, and the caller, who called in and is on line
// when the run starts. Presets say where the caller can be called back and what she types;
// afterwards the test reads what the modem received, what the caller saw, the log and the
// drop file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/sim/node_files.h"
#include "door/sim/scripted_caller.h"
#include "harness/door_harness.h"
#include "sim/modem_world.h"

namespace rv::test {

struct CallbackWorld : DoorHarness {
  // A Tuesday evening, 20:05: in the outdial network's off-peak window.
  // `modem`: the BBS's modem's settings (quiet_modem(), or {} for its factory state);
  // `node_files`: the node's files (the sample node, or another host's).
  explicit CallbackWorld(std::int64_t start = VirtualClock::at(2026, 12, 22, 20, 5),
                         HayesCore::Options modem = quiet_modem(),
                         sim::NodeFiles node_files = sim::NodeFiles::sample())
      : DoorHarness(start), world(clock, modem), node(std::move(node_files)) {
    world.attach(*line);
  }

  // She picks `choice` at the selection prompt.
  void caller_picks(const std::string& choice = "1") {
    caller.on("Select number for callback?", choice, 2500);
  }
  // The caller is on line and picks `choice` at the selection prompt.
  void caller_calls_in(const std::string& choice = "1") {
    caller_picks(choice);
    world.modem().start_connected(caller, 2400);
  }
  // Called back, she types these entries at the password prompts, in order.
  void caller_types(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) caller.on("Please enter the PASSWORD? ", e, 3000);
  }
  void caller_types_the_password() { caller_types({"{password}\r"}); }
  // Her modem answers at this number after the rings.
  void caller_answers_at(const std::string& number, int rings = 2) {
    world.phone().add(number, Answer::after_rings(rings, caller));
  }

  // The BBS's modem keeps echo off in its stored profile, as a modem set up for the door
  // is: even a command it refuses is not echoed.
  static HayesCore::Options quiet_modem() {
    HayesCore::Options options;
    options.stored.echo = false;
    return options;
  }

  int run() {
    node.write_to(dir.path());
    original_drop = dir.read("EXITINFO.BBS");
    return door().run();
  }
  // Why the run ended; nothing while it has not (gtest prints that as "(nullopt)").
  std::optional<EndReason> why() const {
    return door().ended() ? std::optional<EndReason>(door().ended()->why) : std::nullopt;
  }
  std::string log() const {
    std::string name(text_of(node.config.log_file));
    return dir.exists(name) ? dir.read(name) : "";
  }
  const std::vector<std::string>& modem_lines() const { return world.modem().command_lines(); }
  // Offsets of the drop file whose bytes the run changed.
  std::vector<std::size_t> changed_drop_bytes() const {
    std::string now = dir.read("EXITINFO.BBS");
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < now.size() && i < original_drop.size(); ++i)
      if (now[i] != original_drop[i]) offsets.push_back(i);
    return offsets;
  }
  std::uint8_t drop_byte(std::size_t offset) const {
    return static_cast<std::uint8_t>(dir.read("EXITINFO.BBS").at(offset));
  }

  // File calls a test puts in place of the real ones (the door's `files` then points here).
  std::unique_ptr<FileOps> files;
  // Watches the local screen for a test (the screen's one observer), when it sets one.
  std::unique_ptr<ScreenObserver> screen_watch;
  ModemWorld world;
  ScriptedCaller caller;
  ScriptedCaller someone_else;  // another caller, who may ring the BBS meanwhile
  sim::NodeFiles node;
  std::string original_drop;
};

// The outdial network (at 555-0000, account ACCT, password SECRET) reaches 312-555 through
// its node ILCHI, whose modem dials with the prefix 9,.
inline PcpNetwork& outdial_network(ModemWorld& world, sim::NodeFiles& node) {
  node.config.pcp = 1;
  set_text(node.config.in_dial, "555-0000");
  set_text(node.config.pcp_account, "ACCT");
  set_text(node.config.pcp_pass, "SECRET");
  node.pcp_dat = "NODE ILCHI\r\nPREFIX 9,\r\n312 555\r\n";
  PcpNetwork& pcp = world.add_pcp("555-0000", "ACCT", "SECRET");
  pcp.add_node("ILCHI");
  return pcp;
}

// The outdial network above; the caller calls in and picks her second number, 312-555-9876.
inline PcpNetwork& pursuit(CallbackWorld& w) {
  w.caller_calls_in("2");
  return outdial_network(w.world, w.node);
}

}  // namespace rv::test
