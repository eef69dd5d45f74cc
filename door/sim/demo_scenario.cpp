// The demo's scenarios, one for each road a callback can take.
#include "door/sim/demo_scenario.h"

namespace rv::sim {

namespace {

constexpr const char* kPrompt = "Please enter the PASSWORD? ";

// The caller picks a number a moment after the prompt and, called back, types what she
// wrote down.
void picks(Scenario& s, const char* choice) {
  s.caller.on("Select number for callback?", choice, 2500);
}
void types_password(Scenario& s) {
  s.caller.on(kPrompt, "{password}\r", 4000);
}

void long_distance(Scenario& s) {
  s.node.config.ld = 1;
  set_text(s.node.config.ld_string, "ATDT");
}

}  // namespace

const std::vector<ScenarioInfo>& scenarios() {
  static const std::vector<ScenarioInfo> all = {
      {"local", "the local number answers, the caller types the password: validated"},
      {"long-distance", "the long-distance number is called back and hung up after validation"},
      {"pursuit", "the long-distance number is called through the PC Pursuit outdial network"},
      {"busy", "the local number is busy: no callback"},
      {"no-answer", "nobody answers at the local number"},
      {"wrong-password", "the caller types three wrong passwords: no upgrade"},
      {"stays-on", "the caller's modem does not hang up: four warnings, no callback"},
      {"quit", "the caller answers Q at the selection: back to the BBS, no callback"},
      {"no-dial", "the home number is 911-1234: not offered; the long-distance one is called"},
      {"telnet",
       "a Synchronet caller on telnet is called back on the door's own modem: "
       "validated, MODUSER.DAT written, the telnet session kept"},
  };
  return all;
}

std::unique_ptr<Scenario> Scenario::make(std::string_view name, VirtualClock& clock,
                                         bool ansi_caller) {
  std::unique_ptr<Scenario> s(new Scenario(clock));
  if (!ansi_caller) s->node.drop.user.attributes = 0;
  PhoneNetwork& phone = s->world.phone();
  if (name == "local") {
    picks(*s, "1");
    phone.add("555-1234", Answer::after_rings(2, s->caller));
    types_password(*s);
  } else if (name == "long-distance") {
    long_distance(*s);
    picks(*s, "2");
    phone.add("1-312-555-9876", Answer::after_rings(3, s->caller));
    types_password(*s);
  } else if (name == "pursuit") {
    s->node.config.pcp = 1;
    set_text(s->node.config.in_dial, "555-0000");
    set_text(s->node.config.pcp_account, "BBS4711");
    set_text(s->node.config.pcp_pass, "SECRET");
    s->node.pcp_dat = "NODE ILCHI Chicago\r\nPREFIX 9,\r\n312 555 556\r\n";
    picks(*s, "2");
    PcpNetwork& pcp = s->world.add_pcp("555-0000", "BBS4711", "SECRET");
    pcp.add_node("ILCHI").phone().add("9,555-9876", Answer::after_rings(2, s->caller));
    types_password(*s);
  } else if (name == "busy") {
    picks(*s, "1");
    phone.add("555-1234", Answer::busy());
  } else if (name == "no-answer") {
    picks(*s, "1");
    phone.add("555-1234", Answer::never());
  } else if (name == "wrong-password") {
    picks(*s, "1");
    phone.add("555-1234", Answer::after_rings(2, s->caller));
    for (const char* entry : {"PASS\r", "WORD\r", "ABCD\r"}) s->caller.on(kPrompt, entry, 3000);
  } else if (name == "stays-on") {
    picks(*s, "1");
    s->world.modem().set_hang_up_fails();
    s->caller.on("ERROR disconnecting", "", 500);  // she only notices, and does nothing
  } else if (name == "quit") {
    picks(*s, "Q");
  } else if (name == "telnet") {
    s->node = NodeFiles::telnet_sample();
    s->two_lines = true;
    picks(*s, "1");
    phone.add("555-1234", Answer::after_rings(2, s->caller));
    types_password(*s);
  } else if (name == "no-dial") {
    s->node.drop.user.home_phone = "911-1234";
    long_distance(*s);
    picks(*s, "2");
    phone.add("1-312-555-9876", Answer::after_rings(3, s->caller));
    types_password(*s);
  } else {
    return nullptr;
  }
  return s;
}

void Scenario::start(const std::filesystem::path& dir, SimLine& line) {
  node.write_to(dir);
  world.attach(line);
  if (!two_lines) world.modem().start_connected(caller, node.drop.baud);
}

}  // namespace rv::sim
