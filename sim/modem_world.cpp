// The emulated far end of the door's line: the BBS's modem, the phone network and the
// outdial networks, set up together.
#include "sim/modem_world.h"

namespace rv {

ModemWorld::ModemWorld(VirtualClock& clock, HayesCore::Options options)
    : clock_(clock), modem_(clock, phone_, options) {}

PcpNetwork& ModemWorld::add_pcp(std::string_view indial, std::string account, std::string password,
                                int rings) {
  auto network = std::make_unique<PcpNetwork>(clock_, std::move(account), std::move(password));
  phone_.add(indial, Answer::after_rings(rings, *network));
  pcps_.push_back({PhoneNetwork::digits(indial), std::move(network)});
  return *pcps_.back().network;
}

std::string ModemWorld::describe() const {
  std::string out = "modem:\n" + modem_.events().text(true, "  ");
  out += "command lines:\n";
  for (const std::string& line : modem_.command_lines()) out += "  " + printable(line) + "\n";
  out += "phone network:\n" + phone_.describe("  ");
  for (const Outdial& o : pcps_) {
    out += "outdial network at " + o.indial + ":\n";
    out += o.network->describe("  ");
  }
  return out;
}

}  // namespace rv
