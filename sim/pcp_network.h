// The outdial (PC Pursuit) network as a party on the phone network: it answers at its
// indial number, speaks the dialogue of PcpCore with the caller, and once a session is
// open passes the caller's bytes to the node's outdial modem and that modem's answers back.
// Replies come reply_delay_ms after the line that asked for them; bytes passed on keep
// their order behind them. Ending a session drops the outdial modem's DTR, so its call
// (if any) hangs up; the caller's call ending does the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/hayes_modem.h"
#include "sim/line_port.h"
#include "sim/pcp_core.h"
#include "sim/phone_network.h"
#include "sim/virtual_clock.h"

namespace rv {

class PcpNetwork;

// One city of the network: an outdial modem that reports RINGING, in front of the city's
// own phone network.
class PcpNode {
 public:
  PcpNode(PcpNetwork& network, VirtualClock& clock, std::string name, int speed);
  PcpNode(const PcpNode&) = delete;
  PcpNode& operator=(const PcpNode&) = delete;

  const std::string& name() const { return name_; }
  PhoneNetwork& phone() { return phone_; }
  HayesModem& modem() { return modem_; }
  const HayesModem& modem() const { return modem_; }
  // A busy node refuses the connection after the password.
  void set_busy(bool busy = true);

 private:
  friend class PcpNetwork;
  // The network's end of the outdial modem's serial line.
  class Line : public LinePort {
   public:
    explicit Line(PcpNode& node) : node_(node) {}
    VirtualClock& clock() override { return node_.clock_; }
    TimerId deliver(std::string_view bytes, std::int64_t delay_ms = 0) override;
    TimerId set_carrier_at(bool on, std::int64_t delay_ms = 0) override;
    bool dtr() const override { return dtr_; }

   private:
    friend class PcpNode;
    PcpNode& node_;
    bool dtr_ = true;
  };
  // Drops DTR and raises it again: the outdial modem hangs up.
  void hang_up();
  void send(std::string_view bytes);

  PcpNetwork& network_;
  VirtualClock& clock_;
  std::string name_;
  PhoneNetwork phone_;
  Line line_{*this};
  HayesModem modem_;
};

class PcpNetwork : public LinePeer {
 public:
  static constexpr std::int64_t kReplyDelayMs = 200;

  PcpNetwork(VirtualClock& clock, std::string account, std::string password);
  ~PcpNetwork() override;
  PcpNetwork(const PcpNetwork&) = delete;
  PcpNetwork& operator=(const PcpNetwork&) = delete;

  // A city; names are matched without regard to case. Adding a name again returns it.
  PcpNode& add_node(std::string name, int speed = 2400);
  PcpNode* node(std::string_view name);
  const std::vector<std::unique_ptr<PcpNode>>& nodes() const { return nodes_; }

  void set_reply_delay_ms(std::int64_t ms) { reply_delay_ms_ = ms < 0 ? 0 : ms; }
  // Faults.
  void set_echo_password(bool on = true, bool lower_case = false) {
    core_.set_echo_password(on, lower_case);
  }
  void set_refuse(bool on = true) { core_.set_refuse(on); }
  void set_long_reply(PcpCore::Step step, std::size_t chars) { core_.set_long_reply(step, chars); }
  void set_reply_lead(PcpCore::Step step, std::string bytes) {
    core_.set_reply_lead(step, std::move(bytes));
  }
  void set_pad_after_cr(std::string bytes) { core_.set_pad_after_cr(std::move(bytes)); }

  const PcpCore& core() const { return core_; }
  const std::vector<std::string>& lines() const { return core_.lines(); }
  std::string journal(bool with_times = true) const { return core_.journal().text(with_times); }
  // The network's journal and each node's phone and modem, for a summary.
  std::string describe(std::string_view indent = "") const;

  void on_byte(LinePort& port, std::uint8_t byte) override;
  void on_call_end(LinePort& port) override;

 private:
  friend class PcpNode;
  void from_node(PcpNode& node, std::string_view bytes);
  void apply();

  VirtualClock& clock_;
  PcpCore core_;
  std::vector<std::unique_ptr<PcpNode>> nodes_;
  LinePort* caller_ = nullptr;
  PcpNode* session_ = nullptr;
  std::int64_t reply_delay_ms_ = kReplyDelayMs;
  std::int64_t last_due_ = 0;  // when the latest reply reaches the caller
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace rv
