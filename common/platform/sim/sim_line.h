// The simulated serial line. The door's side is the SerialLine interface; the far end is a
// LinePeer that sees every byte sent and every DTR/RTS change, and answers by scheduling
// bytes and carrier changes at chosen virtual times. A scripted caller plugs in here today,
// a Hayes modem and phone network emulator later.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/serial_line.h"
#include "common/platform/sim/virtual_clock.h"

namespace rv {

class SimLine;

class LinePeer {
 public:
  virtual ~LinePeer() = default;
  // Every byte the door sends, at the virtual time it is sent.
  virtual void on_byte(SimLine& line, std::uint8_t byte) = 0;
  // Every change of DTR or RTS.
  virtual void on_modem_control(SimLine& /*line*/, bool /*dtr*/, bool /*rts*/) {}
};

class SimLine : public SerialLine {
 public:
  explicit SimLine(VirtualClock& clock, LinePeer* peer = nullptr, bool carrier = true);

  void set_peer(LinePeer* peer) { peer_ = peer; }

  // Far-end controls.
  void deliver(std::string_view bytes, std::int64_t delay_ms = 0);  // arrive after delay_ms
  void set_carrier_at(bool on, std::int64_t delay_ms = 0);
  // The transmitter reports no room until the given virtual time (nullopt: from now on,
  // for ever), to exercise transmit time-outs.
  void stall_transmit(std::optional<std::int64_t> until_ms);

  // What the door did.
  const std::string& sent() const { return sent_; }
  void clear_sent() { sent_.clear(); }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  struct ControlChange {
    std::int64_t at_ms;
    bool dtr, rts;
  };
  const std::vector<ControlChange>& control_changes() const { return controls_; }
  int purges() const { return purges_; }
  VirtualClock& clock() { return clock_; }

  // SerialLine.
  bool data_waiting() override;
  bool can_send() override;
  bool carrier() override;
  std::uint8_t receive() override;
  void send(std::uint8_t byte) override;
  void purge_input() override;
  void set_modem_control(bool dtr, bool rts) override;
  WaitSource& transmit_ready() override { return tx_; }
  std::optional<std::int64_t> next_event_ms() const override;

 private:
  struct Event {
    std::int64_t at;
    enum class Kind { bytes, carrier } kind;
    std::string bytes;
    bool on = false;
  };
  struct TransmitSource : WaitSource {
    SimLine* line;
    explicit TransmitSource(SimLine* l) : line(l) {}
    bool ready() override { return line->can_send(); }
    std::optional<std::int64_t> next_event_ms() const override;
  };

  void catch_up();

  VirtualClock& clock_;
  LinePeer* peer_;
  bool carrier_;
  std::vector<Event> events_;  // kept in time order
  std::deque<std::uint8_t> input_;
  std::string sent_;
  bool dtr_ = true, rts_ = true;
  std::vector<ControlChange> controls_;
  int purges_ = 0;
  bool stalled_ = false;
  std::optional<std::int64_t> stall_until_;
  TransmitSource tx_{this};
};

}  // namespace rv
