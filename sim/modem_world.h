// The far end of the door's line in one object: the BBS's modem, the phone network it
// dials into, and any outdial networks reachable on it. A test says who is where:
//
//   ModemWorld world(clock);
//   world.attach(line);
//   world.modem().start_connected(ada, 2400);            // she called in
//   world.phone().add("555-1234", Answer::after_rings(2, ada));
//   PcpNetwork& pcp = world.add_pcp("555-0000", "ACCT", "SECRET");
//   pcp.add_node("DCWAS").phone().add("555-9876", Answer::after_rings(1, ada));
//
// and reads back what the world recorded (the modem's command lines and journal, the
// numbers dialed, the networks' dialogue) or all of it as text with describe().
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/hayes_modem.h"
#include "sim/pcp_network.h"
#include "sim/phone_network.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"

namespace rv {

class ModemWorld {
 public:
  explicit ModemWorld(VirtualClock& clock, HayesCore::Options options = {});
  ModemWorld(const ModemWorld&) = delete;
  ModemWorld& operator=(const ModemWorld&) = delete;

  // The BBS's modem becomes the line's far end.
  void attach(SimLine& line) { modem_.attach(line); }

  HayesModem& modem() { return modem_; }
  const HayesModem& modem() const { return modem_; }
  PhoneNetwork& phone() { return phone_; }
  const PhoneNetwork& phone() const { return phone_; }

  // An outdial network answering at `indial` after `rings` rings.
  PcpNetwork& add_pcp(std::string_view indial, std::string account, std::string password,
                      int rings = 1);
  // The outdial networks, in the order added.
  PcpNetwork& pcp(std::size_t index = 0) { return *pcps_.at(index).network; }
  std::size_t pcp_count() const { return pcps_.size(); }

  // Everything the world recorded, as text with virtual times: the modem's journal and
  // command lines, the phone network, and each outdial network with its nodes.
  std::string describe() const;

 private:
  struct Outdial {
    std::string indial;
    std::unique_ptr<PcpNetwork> network;
  };

  VirtualClock& clock_;
  PhoneNetwork phone_;
  HayesModem modem_;
  std::vector<Outdial> pcps_;
};

}  // namespace rv
