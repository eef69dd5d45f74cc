#include "common/platform/sim/sim_line.h"

#include <algorithm>

namespace rv {

SimLine::SimLine(VirtualClock& clock, LinePeer* peer, bool carrier)
    : clock_(clock), peer_(peer), carrier_(carrier) {}

void SimLine::deliver(std::string_view bytes, std::int64_t delay_ms) {
  Event e{clock_.now_ms() + delay_ms, Event::Kind::bytes, std::string(bytes)};
  auto pos = std::upper_bound(events_.begin(), events_.end(), e.at,
                              [](std::int64_t t, const Event& ev) { return t < ev.at; });
  events_.insert(pos, std::move(e));
}

void SimLine::set_carrier_at(bool on, std::int64_t delay_ms) {
  Event e{clock_.now_ms() + delay_ms, Event::Kind::carrier, {}, on};
  auto pos = std::upper_bound(events_.begin(), events_.end(), e.at,
                              [](std::int64_t t, const Event& ev) { return t < ev.at; });
  events_.insert(pos, std::move(e));
}

void SimLine::stall_transmit(std::optional<std::int64_t> until_ms) {
  stalled_ = true;
  stall_until_ = until_ms;
}

void SimLine::catch_up() {
  std::int64_t now = clock_.now_ms();
  std::size_t done = 0;
  while (done < events_.size() && events_[done].at <= now) {
    Event& e = events_[done++];
    if (e.kind == Event::Kind::bytes) {
      for (char c : e.bytes) input_.push_back(static_cast<std::uint8_t>(c));
    } else {
      carrier_ = e.on;
    }
  }
  events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(done));
  if (stalled_ && stall_until_ && *stall_until_ <= now) stalled_ = false;
}

bool SimLine::data_waiting() {
  catch_up();
  return !input_.empty();
}

bool SimLine::can_send() {
  catch_up();
  return !stalled_;
}

bool SimLine::carrier() {
  catch_up();
  return carrier_;
}

std::uint8_t SimLine::receive() {
  catch_up();
  if (input_.empty()) return 0xFF;
  std::uint8_t b = input_.front();
  input_.pop_front();
  return b;
}

void SimLine::send(std::uint8_t byte) {
  sent_.push_back(static_cast<char>(byte));
  if (peer_) peer_->on_byte(*this, byte);
}

void SimLine::purge_input() {
  catch_up();
  input_.clear();
  ++purges_;
}

void SimLine::set_modem_control(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
  controls_.push_back({clock_.now_ms(), dtr, rts});
  if (peer_) peer_->on_modem_control(*this, dtr, rts);
}

std::optional<std::int64_t> SimLine::next_event_ms() const {
  if (events_.empty()) return std::nullopt;
  return events_.front().at;
}

std::optional<std::int64_t> SimLine::TransmitSource::next_event_ms() const {
  if (line->stalled_) return line->stall_until_;
  return std::nullopt;
}

}  // namespace rv
