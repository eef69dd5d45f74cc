// The emulated Hayes modem on a simulated line: HayesCore driven by the clock, its effects
// carried out on the line and the phone network.
#include "sim/hayes_modem.h"

#include <algorithm>

namespace rv {

// Bytes, DTR changes, calls and timer expiries go to the core with the clock's time, and apply()
// then carries out the resulting effects and moves the one core timer; without that call the
// effects would stay queued. A dialed or incoming party waits in calling_ until call_up moves it
// to party_. Scheduled callbacks hold guard() and do nothing once the modem is destroyed.
HayesModem::HayesModem(VirtualClock& clock, PhoneNetwork& phone, HayesCore::Options options)
    : clock_(clock), phone_(phone), core_(options) {
  core_.set_directory([this](const std::string& digits) {
    Answer a = phone_.dial(digits);
    calling_ = a.party;
    return a.plan;
  });
}

HayesModem::~HayesModem() {
  if (timer_) clock_.cancel(timer_);
  for (TimerId id : fault_timers_) clock_.cancel(id);
}

void HayesModem::attach(SimLine& line) {
  line.set_peer(this);
  attach(static_cast<LinePort&>(line));
}

void HayesModem::attach(LinePort& dte) {
  dte_ = &dte;
  core_.set_dtr(dte.dtr(), now());
  dte.set_carrier_at(core_.carrier(), 0);
  apply();
}

void HayesModem::start_connected(LinePeer& party, int speed) {
  calling_ = &party;
  core_.start_connected(speed, now());
  apply();
}

void HayesModem::ring_in(LinePeer& party, int max_rings) {
  calling_ = &party;
  core_.incoming_call(now(), max_rings);
  apply();
}

void HayesModem::lose_carrier_at(std::int64_t at_ms) {
  std::erase_if(fault_timers_, [this](TimerId id) { return !clock_.pending(id); });
  fault_timers_.push_back(clock_.schedule_at(at_ms, [this, g = guard()] {
    if (g.expired()) return;
    core_.call_dropped(now(), "carrier lost");
    apply();
  }));
}

void HayesModem::babble_at(std::int64_t at_ms, std::int64_t until_ms, std::uint8_t byte,
                           std::int64_t every_ms) {
  std::erase_if(fault_timers_, [this](TimerId id) { return !clock_.pending(id); });
  // A zero or negative interval would reschedule itself without end, so it sends nothing at all.
  // With at_ms 100, until_ms 250 and every_ms 100, bytes go out at 100 and 200, and the next call,
  // at 300, stops here.
  if (at_ms > until_ms || every_ms <= 0) return;
  fault_timers_.push_back(
      clock_.schedule_at(at_ms, [this, g = guard(), at_ms, until_ms, byte, every_ms] {
        if (g.expired()) return;
        if (dte_) dte_->deliver(std::string(1, static_cast<char>(byte)), 0);
        babble_at(at_ms + every_ms, until_ms, byte, every_ms);
      }));
}

void HayesModem::on_byte(LinePort& port, std::uint8_t byte) {
  if (!dte_) dte_ = &port;
  core_.from_dte(byte, now());
  apply();
}

void HayesModem::on_modem_control(LinePort& port, bool dtr, bool /*rts*/) {
  if (!dte_) dte_ = &port;
  core_.set_dtr(dtr, now());
  apply();
}

void HayesModem::apply() {
  // Takes batches until one comes back empty, so effects queued while a batch is being carried out
  // are handled before the timer is set.
  for (auto effects = core_.take_effects(); !effects.empty(); effects = core_.take_effects()) {
    for (const HayesCore::Effect& e : effects) {
      switch (e.kind) {
        case HayesCore::Effect::Kind::to_dte:
          if (dte_) to_dte(e.bytes);
          break;
        case HayesCore::Effect::Kind::carrier:
          if (dte_) dte_->set_carrier_at(e.on, carrier_delay_ms_);
          break;
        case HayesCore::Effect::Kind::call_up:
          // Changes when a call comes up as well as when it goes down, so a delivery scheduled
          // under serial 1 is dropped once the serial is 2.
          ++call_serial_;
          party_ = calling_;
          calling_ = nullptr;
          break;
        case HayesCore::Effect::Kind::call_down: {
          ++call_serial_;
          // party_ is cleared before the party is told, so whatever it does in on_call_end()
          // already finds no call party here.
          LinePeer* gone = party_;
          party_ = nullptr;
          if (gone) gone->on_call_end(call_port_);
          break;
        }
        case HayesCore::Effect::Kind::to_party:
          for (char c : e.bytes) {
            // Tested for each byte, since the party's reaction to one byte may end the call and
            // clear party_.
            if (!party_) break;
            party_->on_byte(call_port_, static_cast<std::uint8_t>(c));
          }
          break;
      }
    }
  }
  reschedule();
}

void HayesModem::to_dte(const std::string& bytes) {
  if (byte_gap_ms_ <= 0) {
    dte_->deliver(bytes, 0);
    return;
  }
  for (char c : bytes) {
    // After a pause the next byte goes at once. With a gap of 10 at time 1000, three bytes get
    // delays 0, 10 and 20; one more at 1005 waits 25, until 1030.
    next_byte_ms_ = std::max(next_byte_ms_, now());
    dte_->deliver(std::string(1, c), next_byte_ms_ - now());
    next_byte_ms_ += byte_gap_ms_;
  }
}

void HayesModem::reschedule() {
  const std::optional<std::int64_t> next = core_.next_deadline();
  if (timer_ && next == timer_at_) return;
  if (timer_) clock_.cancel(timer_);
  timer_ = 0;
  timer_at_ = next;
  if (!next) return;
  timer_ = clock_.schedule_at(*next, [this, g = guard()] {
    if (g.expired()) return;
    // The timer has fired, so its id and time are forgotten first; otherwise reschedule() could
    // take an equal deadline as already armed and set no timer.
    timer_ = 0;
    timer_at_.reset();
    core_.advance_to(now());
    apply();
  });
}

TimerId HayesModem::CallPort::deliver(std::string_view bytes, std::int64_t delay_ms) {
  return clock().schedule_in(delay_ms, [&m = modem_, serial = modem_.call_serial_,
                                        b = std::string(bytes), g = modem_.guard()] {
    if (g.expired() || serial != m.call_serial_) return;
    m.core_.from_party(b, m.now());
    m.apply();
  });
}

TimerId HayesModem::CallPort::set_carrier_at(bool on, std::int64_t delay_ms) {
  return clock().schedule_in(delay_ms,
                             [&m = modem_, on, serial = modem_.call_serial_, g = modem_.guard()] {
                               // Raising the carrier has no effect on the call; only a drop,
                               // during the same call, hangs up.
                               if (on || g.expired() || serial != m.call_serial_) return;
                               m.core_.call_dropped(m.now(), "party hung up");
                               m.apply();
                             });
}

}  // namespace rv
