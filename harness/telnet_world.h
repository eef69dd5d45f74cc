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
#include <string>
#include <vector>

#include "harness/callback_world.h"

namespace rv::test {

struct TelnetWorld : CallbackWorld {
  static constexpr int kSocket = 7;

  explicit TelnetWorld(std::int64_t start = VirtualClock::at(2026, 12, 22, 20, 5))
      : CallbackWorld(start, quiet_modem(), sim::NodeFiles::telnet_sample(kSocket)),
        telnet_owned(std::make_unique<SimLine>(clock, &caller)),
        telnet(telnet_owned.get()) {
    // The harness's line is the door's own modem here, on hook.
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

  // Her modem answers at her number after the rings, and she types these entries at the
  // password prompts of the call, in order.
  void caller_answers(const std::vector<std::string>& entries = {"{password}\r"}, int rings = 2) {
    caller_answers_at("555-1234", rings);
    caller_types(entries);
  }

  // What went out on the telnet connection (the dial line's commands: modem_lines()).
  const std::string& telnet_sent() const { return telnet->sent(); }

  std::unique_ptr<SimLine> telnet_owned;
  SimLine* telnet;  // stays valid once the door owns it
  std::vector<LineRequest> requests;
};

}  // namespace rv::test
