// The outdial (PC Pursuit) network as a party on the phone network, around PcpCore.
#include "sim/pcp_network.h"

#include <algorithm>
#include <cctype>

namespace rv {

namespace {

// The network's outdial modems are kept for programs: they report each ring and, even
// after ATZ, do not echo, so the first line after a command is its answer.
HayesCore::Options outdial_options(int speed) {
  HayesCore::Options options;
  options.speed = speed;
  options.report_ringing = true;
  options.stored.echo = false;
  return options;
}

}  // namespace

// phone_ and line_ are declared before modem_ and so exist before the modem that uses them; keep
// that order in the class.
PcpNode::PcpNode(PcpNetwork& network, VirtualClock& clock, std::string name, int speed)
    : network_(network),
      clock_(clock),
      name_(std::move(name)),
      modem_(clock, phone_, outdial_options(speed)) {
  modem_.attach(line_);
}

void PcpNode::set_busy(bool busy) {
  network_.core_.set_node_busy(name_, busy);
}

void PcpNode::hang_up() {
  // dtr_ changes before each notice, so a modem that asks dtr() meanwhile sees the level being
  // reported. It ends raised, ready for the next session.
  line_.dtr_ = false;
  modem_.on_modem_control(line_, false, false);
  line_.dtr_ = true;
  modem_.on_modem_control(line_, true, true);
}

void PcpNode::send(std::string_view bytes) {
  for (char c : bytes) modem_.on_byte(line_, static_cast<std::uint8_t>(c));
}

TimerId PcpNode::Line::deliver(std::string_view bytes, std::int64_t delay_ms) {
  // The event may still be queued when the network and its nodes are gone. The weak pointer is
  // tested before `this` is used, and the bytes are copied because the view may not last until
  // then.
  std::weak_ptr<int> alive = node_.network_.alive_;
  return node_.clock_.schedule_in(delay_ms, [this, alive, b = std::string(bytes)] {
    if (!alive.expired()) node_.network_.from_node(node_, b);
  });
}

TimerId PcpNode::Line::set_carrier_at(bool /*on*/, std::int64_t delay_ms) {
  // The network learns of the outdial call from the modem's result codes, as a caller would.
  return node_.clock_.schedule_in(delay_ms, [] {});
}

PcpNetwork::PcpNetwork(VirtualClock& clock, std::string account, std::string password)
    : clock_(clock), core_(std::move(account), std::move(password)) {}

PcpNetwork::~PcpNetwork() = default;

PcpNode& PcpNetwork::add_node(std::string name, int speed) {
  // For a name already present the given speed is ignored and the existing modem stays as it is.
  if (PcpNode* existing = node(name)) return *existing;
  // The core takes its copy of the name here, before the next line moves it away.
  core_.add_node(name);
  nodes_.push_back(std::make_unique<PcpNode>(*this, clock_, std::move(name), speed));
  return *nodes_.back();
}

// The nodes are held by unique_ptr, so a pointer returned here stays valid when more are added.
PcpNode* PcpNetwork::node(std::string_view name) {
  for (auto& n : nodes_) {
    const std::string& own = n->name();
    if (own.size() == name.size() &&
        std::equal(own.begin(), own.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) ==
                 std::toupper(static_cast<unsigned char>(b));
        }))
      return n.get();
  }
  return nullptr;
}

void PcpNetwork::on_byte(LinePort& port, std::uint8_t byte) {
  // Replies go to the port that sent the latest byte; until a first byte arrives there is no one
  // to answer.
  caller_ = &port;
  core_.from_caller(byte, clock_.now());
  apply();
}

void PcpNetwork::on_call_end(LinePort& /*port*/) {
  // Cleared first, so nothing that apply() carries out reaches the ended call, while the node's
  // modem is still hung up.
  caller_ = nullptr;
  core_.caller_gone(clock_.now());
  apply();
}

void PcpNetwork::from_node(PcpNode& node, std::string_view bytes) {
  // Late output of a modem whose session has closed ends here.
  if (&node != session_) return;
  core_.from_node(bytes, clock_.now());
  apply();
}

void PcpNetwork::apply() {
  const std::int64_t now = clock_.now();
  // Asks the core again after each batch, so actions queued while others were carried out are
  // handled in this same call.
  for (auto actions = core_.take_actions(); !actions.empty(); actions = core_.take_actions()) {
    for (PcpCore::Action& a : actions) {
      // The time until the latest reply is due. With a reply made at 1000 and due at 1200, node
      // bytes at 1050 are 150 behind and also fall due at 1200, not ahead of it; a second reply at
      // 1050 waits the full 200 and is due at 1250.
      const std::int64_t behind = std::max<std::int64_t>(0, last_due_ - now);
      switch (a.kind) {
        case PcpCore::Action::Kind::reply:
          if (!caller_) break;
          caller_->deliver(a.bytes, std::max(reply_delay_ms_, behind));
          last_due_ = now + std::max(reply_delay_ms_, behind);
          break;
        case PcpCore::Action::Kind::to_caller:
          if (caller_) caller_->deliver(a.bytes, behind);
          break;
        case PcpCore::Action::Kind::to_node:
          if (session_) session_->send(a.bytes);
          break;
        case PcpCore::Action::Kind::open_session:
          session_ = node(a.bytes);
          break;
        case PcpCore::Action::Kind::close_session:
          // Found by the name in the action; session_ is cleared afterwards, so from_node()
          // ignores what this modem delivers from then on.
          if (PcpNode* n = node(a.bytes)) n->hang_up();
          session_ = nullptr;
          break;
        case PcpCore::Action::Kind::hang_up:
          // Carrier drops no sooner than the latest reply is due, so the caller is not cut off
          // ahead of that text.
          if (caller_) caller_->set_carrier_at(false, std::max(reply_delay_ms_, behind));
          break;
      }
    }
  }
}

std::string PcpNetwork::describe(std::string_view indent) const {
  const std::string in(indent);
  std::string out = in + "dialogue:\n" + core_.journal().text(true, in + "  ");
  for (const auto& n : nodes_) {
    out += in + "node " + n->name() + " phone:\n";
    out += n->phone_.describe(in + "  ");
    out += in + "node " + n->name() + " outdial modem:\n";
    out += n->modem_.events().text(true, in + "  ");
  }
  return out;
}

}  // namespace rv
