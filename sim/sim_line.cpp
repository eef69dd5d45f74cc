// The simulated serial line between the door and a peer, with its journal of what went
// over it.
#include "sim/sim_line.h"

#include <algorithm>

namespace rv {

// Bytes the door sends are journaled at once and reach the peer directly or through the gathering
// buffer. The peer's answers are timers on the clock that fill the input queue or change the
// carrier. The door's queries run due timers before they look, so an answer set for this moment is
// already visible. After the closing timer fires, nothing more passes either way, but queued input
// stays readable.
SimLine::SimLine(VirtualClock& clock, LinePeer* peer, bool carrier)
    : clock_(clock), peer_(peer), carrier_(carrier) {}

TimerId SimLine::deliver(std::string_view bytes, std::int64_t delay_ms) {
  // The bytes are copied because the view may not outlive the delay. The closed check runs on
  // arrival, so bytes under way when the line closes are lost.
  return clock_.schedule_in(delay_ms, [this, b = std::string(bytes)] {
    if (gone_) return;
    for (char c : b) input_.push_back(static_cast<std::uint8_t>(c));
  });
}

TimerId SimLine::set_carrier_at(bool on, std::int64_t delay_ms) {
  return clock_.schedule_in(delay_ms, [this, on] { carrier_ = on && !gone_; });
}

void SimLine::close_at(std::int64_t delay_ms) {
  clock_.schedule_in(delay_ms, [this] {
    gone_ = true;
    carrier_ = false;
  });
}

bool SimLine::gone() {
  clock_.run_due();
  return gone_;
}

void SimLine::stall_transmit(std::optional<std::int64_t> until_ms) {
  stalled_ = true;
  stall_until_ = until_ms;
}

void SimLine::update_stall() {
  if (stalled_ && stall_until_ && *stall_until_ <= clock_.now()) stalled_ = false;
}

bool SimLine::data_waiting() {
  clock_.run_due();
  return !input_.empty();
}

bool SimLine::can_send() {
  clock_.run_due();
  update_stall();
  return !stalled_ && clock_.now() * 1000 >= transmitter_free_us_;
}

bool SimLine::carrier() {
  clock_.run_due();
  switch (signal_) {
    case CarrierSignal::none:
      return !gone_;
    case CarrierSignal::always_off:
      return false;
    case CarrierSignal::reported:
      break;
  }
  return carrier_;
}

std::uint8_t SimLine::receive() {
  clock_.run_due();
  if (input_.empty()) return 0xFF;
  std::uint8_t b = input_.front();
  input_.pop_front();
  return b;
}

void SimLine::send(std::uint8_t byte) {
  clock_.run_due();
  if (bits_per_second_ > 0) {
    // A byte sent right behind the last one starts when that one ended, so the speed holds
    // on average although the clock counts whole milliseconds.
    const std::int64_t per_byte = 10'000'000 / bits_per_second_;
    const std::int64_t now_us = clock_.now() * 1000;
    // At 2400 bits per second a byte takes 4166 us. One sent at 0 ms ends at 4166; the next, sent
    // at 5 ms, is 834 us late, so it starts at 4166 and ends at 8332. After a gap of 1000 us or
    // more a byte starts now.
    const std::int64_t start = now_us - transmitter_free_us_ < 1000
                                   ? std::max(transmitter_free_us_, now_us - 999)
                                   : now_us;
    transmitter_free_us_ = start + per_byte;
  }
  sent_.push_back(static_cast<char>(byte));
  // Bytes sent in the same millisecond share an entry, unless a purge, discard or control change
  // came between them, which keeps the order visible.
  if (actions_.empty() || actions_.back().kind != Action::Kind::send ||
      actions_.back().at_ms != clock_.now())
    actions_.push_back({Action::Kind::send, clock_.now(), {}});
  actions_.back().bytes.push_back(static_cast<char>(byte));
  if (gathering_) {
    gathered_.push_back(static_cast<char>(byte));
    return;
  }
  if (peer_ && !gone_) peer_->on_byte(*this, byte);
}

void SimLine::hand_over() {
  std::string bytes;
  // The buffer is emptied before the peer runs, so an answer that leads back here cannot deliver a
  // byte twice.
  bytes.swap(gathered_);
  for (char c : bytes)
    if (peer_ && !gone_) peer_->on_byte(*this, static_cast<std::uint8_t>(c));
}

void SimLine::discard_output() {
  dropped_unsent_ += gathered_.size();
  gathered_.clear();
}

void SimLine::purge_input() {
  // Handing over first lets the peer answer the gathered bytes; answers due now then arrive and
  // are purged too.
  hand_over();
  clock_.run_due();
  input_.clear();
  actions_.push_back({Action::Kind::purge, clock_.now(), {}});
}

void SimLine::discard_received() {
  clock_.run_due();
  input_.clear();
  actions_.push_back({Action::Kind::discard, clock_.now(), {}});
}

void SimLine::set_modem_control(bool dtr, bool rts) {
  // The peer must see the gathered bytes before the new levels, because the door sent them
  // earlier.
  hand_over();
  clock_.run_due();
  dtr_ = dtr;
  rts_ = rts;
  actions_.push_back({Action::Kind::control, clock_.now(), {}, dtr, rts});
  if (peer_ && !gone_) peer_->on_modem_control(*this, dtr, rts);
}

std::string SimLine::journal(bool with_times) const {
  std::string out;
  for (const Action& a : actions_) {
    if (with_times) out += std::to_string(a.at_ms) + " ";
    switch (a.kind) {
      case Action::Kind::send:
        out += "send " + a.bytes;
        break;
      case Action::Kind::purge:
        out += "purge";
        break;
      case Action::Kind::discard:
        out += "discard";
        break;
      case Action::Kind::control:
        out += std::string("dtr ") + (a.dtr ? "on" : "off") + " rts " + (a.rts ? "on" : "off");
        break;
    }
    out += "\n";
  }
  return out;
}

std::vector<SimLine::ControlChange> SimLine::control_changes() const {
  std::vector<ControlChange> out;
  for (const Action& a : actions_)
    if (a.kind == Action::Kind::control) out.push_back({a.at_ms, a.dtr, a.rts});
  return out;
}

int SimLine::purges() const {
  int n = 0;
  for (const Action& a : actions_) n += a.kind == Action::Kind::purge ? 1 : 0;
  return n;
}

std::optional<std::int64_t> SimLine::TransmitSource::next_event_ms() const {
  if (line->stalled_) return line->stall_until_;
  // The end is rounded up to whole milliseconds: 4166 us gives 5, since at 4 ms can_send() would
  // still refuse.
  if (line->transmitter_free_us_ > line->clock_.now() * 1000)
    return (line->transmitter_free_us_ + 999) / 1000;
  return std::nullopt;
}

}  // namespace rv
