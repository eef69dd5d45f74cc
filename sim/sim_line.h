// The simulated serial line. The door's side is the SerialLine interface; the far end is a
// LinePeer that sees every byte sent and every DTR/RTS change, and answers through the
// line's LinePort side (bytes and carrier changes at chosen virtual times). A scripted
// caller plugs in here, or the emulated modem world.
//
// The line keeps a journal of what the door did, in order and with the time: the bytes it
// sent, the DTR/RTS changes and the input purges, so tests can check their order.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/scheduled_source.h"
#include "common/platform/serial_line.h"
#include "sim/line_port.h"
#include "sim/virtual_clock.h"

namespace rv {

class SimLine : public SerialLine, public LinePort {
 public:
  explicit SimLine(VirtualClock& clock, LinePeer* peer = nullptr, bool carrier = true);

  void set_peer(LinePeer* peer) { peer_ = peer; }

  // LinePort: the far end's controls.
  VirtualClock& clock() override { return clock_; }
  TimerId deliver(std::string_view bytes, std::int64_t delay_ms = 0) override;
  TimerId set_carrier_at(bool on, std::int64_t delay_ms = 0) override;
  bool dtr() const override { return dtr_; }
  bool rts() const override { return rts_; }
  // The transmitter reports no room until the given virtual time (nullopt: from now on,
  // for ever), to exercise transmit time-outs.
  void stall_transmit(std::optional<std::int64_t> until_ms);
  // Each byte sent keeps the transmitter busy for its time on a line of this speed (ten
  // bits a byte), so a paced demo shows text arriving as a caller would see it. 0 (the
  // default) sends in no time.
  void set_speed(int bits_per_second) { bits_per_second_ = bits_per_second; }
  // Sent bytes gather and reach the far end only when the door hands them over (before
  // each wait, DTR/RTS changes and purges) or the line closes (hand_over()), as on the
  // real backends; sent() and the journal still record them when the door sends them.
  void set_gathering(bool on) { gathering_ = on; }
  // Closing the line: what is still gathered goes to the far end.
  void hand_over();
  // Bytes the door dropped unsent (discard_output) in all.
  std::size_t dropped_unsent() const { return dropped_unsent_; }
  // What the line tells of the carrier: the far end's carrier detect (reported), nothing
  // (none: a pty, whose carrier() only says the line is open), or carrier off whatever
  // happens (always_off: a network server serving a pty).
  enum class CarrierSignal { reported, none, always_off };
  void set_carrier_signal(CarrierSignal signal) { signal_ = signal; }
  // The connection behind the line goes away delay_ms from now, as a network serial port's
  // does: carrier lost for good, what had arrived can still be read, sends go nowhere.
  void close_at(std::int64_t delay_ms);

  // What the door did, in order.
  struct Action {
    enum class Kind { send, control, purge, discard } kind;
    std::int64_t at_ms;
    std::string bytes;  // send: bytes sent one after the other at the same virtual time
    bool dtr = false, rts = false;
  };
  const std::vector<Action>& actions() const { return actions_; }
  // The journal as text, one action a line: "send ATZ\r\n" (bytes as sent), "purge",
  // "discard" (received bytes dropped before a command), "dtr off rts off"; with the virtual time
  // in ms in front when with_times.
  std::string journal(bool with_times = false) const;
  const std::string& sent() const { return sent_; }
  void clear_sent() {
    sent_.clear();
    actions_.clear();
  }
  struct ControlChange {
    std::int64_t at_ms;
    bool dtr, rts;
  };
  std::vector<ControlChange> control_changes() const;
  int purges() const;

  // SerialLine.
  bool data_waiting() override;
  bool can_send() override;
  bool carrier() override;
  bool reports_carrier() override { return signal_ != CarrierSignal::none; }
  std::uint8_t receive() override;
  void send(std::uint8_t byte) override;
  void purge_input() override;
  void discard_received() override;
  void flush_output() override { hand_over(); }
  void discard_output() override;
  bool gone() override;
  void set_modem_control(bool dtr, bool rts) override;
  WaitSource& transmit_ready() override { return tx_; }

 private:
  struct TransmitSource : WaitSource, ScheduledSource {
    SimLine* line;
    explicit TransmitSource(SimLine* l) : line(l) {}
    bool ready() override { return line->can_send(); }
    std::optional<std::int64_t> next_event_ms() const override;
  };

  void update_stall();

  VirtualClock& clock_;
  LinePeer* peer_;
  bool carrier_;
  CarrierSignal signal_ = CarrierSignal::reported;
  bool gone_ = false;
  bool gathering_ = false;
  std::string gathered_;
  std::size_t dropped_unsent_ = 0;
  std::deque<std::uint8_t> input_;
  std::string sent_;
  bool dtr_ = true, rts_ = true;
  std::vector<Action> actions_;
  bool stalled_ = false;
  int bits_per_second_ = 0;
  std::int64_t transmitter_free_us_ = 0;
  std::optional<std::int64_t> stall_until_;
  TransmitSource tx_{this};
};

}  // namespace rv
