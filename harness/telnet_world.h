// A whole door run with two lines: the caller on a telnet connection that a Synchronet BBS
// lent the door (DOOR32.SYS comm type 2, the numbers in user.tab, the upgrade back through
// MODUSER.DAT), and the door's own modem on its dial line, in front of the emulated phone
// network where the caller's modem answers at her number. One person is at both ends: she
// reads the password and picks the number on the telnet connection, and types the password
// on the call her terminal program answers.
//
// The telnet connection is a simulated line whose carrier is the connection being open
// (close_at: the client leaves it for good), as the socket backend reports it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/sim/node_files.h"
#include "door/sim/scripted_caller.h"
#include "harness/door_harness.h"
#include "sim/modem_world.h"

namespace rv::test {

struct TelnetWorld : DoorHarness {
  static constexpr int kSocket = 7;

  explicit TelnetWorld(std::int64_t start = VirtualClock::at(2026, 12, 22, 20, 5))
      : DoorHarness(start),
        world(clock, quiet_modem()),
        node(sim::NodeFiles::telnet_sample(kSocket)),
        telnet_owned(std::make_unique<SimLine>(clock, &caller)),
        telnet(telnet_owned.get()) {
    world.attach(*line);  // the harness's line is the door's own modem here, on hook
    setup().options.dial_line = "/dev/ttyUSB1";
    setup().options.synchronet_host = true;
    setup().options.synchronet_data = dir / "data";
    open_line_request = [this](const LineRequest& request) {
      requests.push_back(request);
      if (request.kind == LineRequest::Kind::dial) {
        if (!sim_line) return LineOpenResult{nullptr, "dial line already open"};
        return LineOpenResult{std::move(sim_line), ""};
      }
      if (!telnet_owned) return LineOpenResult{nullptr, "caller's line already open"};
      return LineOpenResult{std::move(telnet_owned), ""};
    };
  }

  // She picks `choice` at the selection prompt on the telnet connection.
  void caller_picks(const std::string& choice = "1") {
    caller.on("Select number for callback?", choice, 2500);
  }
  // Her modem answers at her number after the rings, and she types these entries at the
  // password prompts of the call, in order.
  void caller_answers(const std::vector<std::string>& entries = {"{password}\r"}, int rings = 2) {
    world.phone().add("555-1234", Answer::after_rings(rings, caller));
    for (const std::string& e : entries) caller.on("Please enter the PASSWORD? ", e, 3000);
  }

  static HayesCore::Options quiet_modem() {
    HayesCore::Options options;
    options.stored.echo = false;
    return options;
  }

  int run() {
    node.write_to(dir.path());
    return door().run();
  }
  std::optional<EndReason> why() const {
    return door().ended() ? std::optional<EndReason>(door().ended()->why) : std::nullopt;
  }
  std::string log() const {
    std::string name(text_of(node.config.log_file));
    return dir.exists(name) ? dir.read(name) : "";
  }
  // What went out on the telnet connection, and on the dial line to the door's modem.
  const std::string& telnet_sent() const { return telnet->sent(); }
  const std::vector<std::string>& modem_lines() const { return world.modem().command_lines(); }

  ModemWorld world;
  ScriptedCaller caller;
  sim::NodeFiles node;
  std::unique_ptr<SimLine> telnet_owned;
  SimLine* telnet;  // stays valid once the door owns it
  std::vector<LineRequest> requests;
};

}  // namespace rv::test
