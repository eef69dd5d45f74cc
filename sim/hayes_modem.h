// The Hayes modem on a simulated line: a HayesCore between the DTE's port (the door's
// SimLine, or the outdial network's side of an outdial modem) and the phone network.
// It feeds the core the clock's time, keeps one clock timer at the core's next deadline
// (moved or cancelled whenever the core changes its mind, and the core checks its own state
// when it fires, so nothing cancelled can still happen), and carries out the core's
// effects: bytes and carrier changes to the DTE at once, bytes to the party.
//
// The party of a call talks through the modem's call port: what it delivers reaches the
// DTE only while the modem is on line, set_carrier_at(false) is the party hanging up, and
// the party's on_call_end() tells it the call is over. Whatever a party had still on its
// way when its call ended is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/hayes_core.h"
#include "sim/line_port.h"
#include "sim/phone_network.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"

namespace rv {

class HayesModem : public LinePeer {
 public:
  HayesModem(VirtualClock& clock, PhoneNetwork& phone, HayesCore::Options options = {});
  ~HayesModem() override;
  HayesModem(const HayesModem&) = delete;
  HayesModem& operator=(const HayesModem&) = delete;

  // Sits on the door's line: becomes its peer, takes its DTR, sets its carrier.
  void attach(SimLine& line);
  // Any other DTE side; whoever owns it hands the modem its bytes and DTR changes.
  void attach(LinePort& dte);

  // A call already up and on line with this party (the caller who called in).
  void start_connected(LinePeer& party, int speed = 2400);
  // This party calls the modem: RING, answered by ATA or S0.
  void ring_in(LinePeer& party, int max_rings = 10);

  // Faults.
  void error_next(int lines) { core_.error_next(lines); }
  void set_silent(bool on = true) { core_.set_silent(on); }
  void set_hang_up_fails(bool on = true) { core_.set_hang_up_fails(on); }
  // The call goes down at this virtual time as if the party had hung up (if one is up).
  void lose_carrier_at(std::int64_t at_ms);
  // From at_ms until until_ms the DTE gets `byte` every every_ms, whatever the modem does
  // (a modem gone wrong that streams without ever ending a line).
  void babble_at(std::int64_t at_ms, std::int64_t until_ms, std::uint8_t byte,
                 std::int64_t every_ms);
  // RINGING at each ring of an outgoing call.
  void set_report_ringing(bool on = true) { core_.set_report_ringing(on); }
  // A dial or ATH1 within ms of going on hook (or of power-on) gets NO DIAL TONE.
  void set_on_hook_recovery_ms(std::int64_t ms) { core_.set_on_hook_recovery_ms(ms); }
  // Carrier changes reach the DTE this long after they happen, as a network serial server
  // that polls the modem lines reports them after the data.
  void set_carrier_report_delay(std::int64_t ms) { carrier_delay_ms_ = ms; }
  // Every byte for the DTE comes this long after the one before it (a slow link between
  // the modem and the port); 0 sends them as they come.
  void set_byte_gap(std::int64_t ms) { byte_gap_ms_ = ms; }

  // What the modem received and did.
  const std::vector<std::string>& command_lines() const { return core_.command_lines(); }
  const EventJournal& events() const { return core_.journal(); }
  std::string journal(bool with_times = true) const { return core_.journal().text(with_times); }
  const HayesCore& core() const { return core_; }
  bool call_up() const { return core_.call_up(); }
  bool online() const { return core_.mode() == HayesCore::Mode::online; }
  // The party of the call that is up, if any.
  LinePeer* party() const { return party_; }
  // The port parties talk through.
  LinePort& call_port() { return call_port_; }

  // LinePeer, the DTE side.
  void on_byte(LinePort& port, std::uint8_t byte) override;
  void on_modem_control(LinePort& port, bool dtr, bool rts) override;

 private:
  class CallPort : public LinePort {
   public:
    explicit CallPort(HayesModem& modem) : modem_(modem) {}
    VirtualClock& clock() override { return modem_.clock_; }
    TimerId deliver(std::string_view bytes, std::int64_t delay_ms = 0) override;
    TimerId set_carrier_at(bool on, std::int64_t delay_ms = 0) override;
    bool dtr() const override { return modem_.core_.call_up(); }
    bool rts() const override { return modem_.core_.call_up(); }

   private:
    HayesModem& modem_;
  };

  std::int64_t now() const { return clock_.now(); }
  // Carries out the core's effects and moves the timer to its next deadline.
  void apply();
  void reschedule();
  void to_dte(const std::string& bytes);
  std::weak_ptr<int> guard() const { return alive_; }

  VirtualClock& clock_;
  PhoneNetwork& phone_;
  HayesCore core_;
  LinePort* dte_ = nullptr;
  LinePeer* party_ = nullptr;
  LinePeer* calling_ = nullptr;  // the party of the call being dialed or ringing in
  std::uint64_t call_serial_ = 0;
  CallPort call_port_{*this};
  TimerId timer_ = 0;
  std::optional<std::int64_t> timer_at_;
  std::vector<TimerId> fault_timers_;
  std::int64_t carrier_delay_ms_ = 0;
  std::int64_t byte_gap_ms_ = 0;
  std::int64_t next_byte_ms_ = 0;  // with a byte gap: when the next byte to the DTE may go
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace rv
