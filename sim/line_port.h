// The two sides of a simulated connection as the far end sees them.
//
// A LinePort is what a far end can do to the line it sits on: send bytes towards the other
// side, raise or drop the carrier, and read the other side's DTR and RTS. The door's
// simulated line is one; a modem offers one to whoever it is connected to, so a caller can
// sit behind a modem and a modem behind the outdial network.
//
// A LinePeer is a far end: it is told every byte and every DTR/RTS change from the other
// side, and answers through the port. A peer keeps its own time with timers on the clock
// (the world's scheduler), which it may cancel when it changes its mind.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/virtual_clock.h"

namespace rv {

class LinePort {
 public:
  virtual ~LinePort() = default;
  virtual VirtualClock& clock() = 0;
  // The bytes reach the other side delay_ms from now, in the order they were given.
  virtual TimerId deliver(std::string_view bytes, std::int64_t delay_ms = 0) = 0;
  // Carrier as the other side sees it, from delay_ms from now.
  virtual TimerId set_carrier_at(bool on, std::int64_t delay_ms = 0) = 0;
  // Takes back a delivery or carrier change that has not happened yet.
  bool cancel(TimerId id) { return clock().cancel(id); }
  // The other side's modem-control lines (true when it is not a serial port at all).
  virtual bool dtr() const { return true; }
  virtual bool rts() const { return true; }
};

class LinePeer {
 public:
  virtual ~LinePeer() = default;
  // Every byte the other side sends, at the virtual time it is sent.
  virtual void on_byte(LinePort& port, std::uint8_t byte) = 0;
  // Every change of the other side's DTR or RTS.
  virtual void on_modem_control(LinePort& /*port*/, bool /*dtr*/, bool /*rts*/) {}
  // The call this port stood for is over (a modem hung up, or the far side did): nothing
  // more goes through the port, and what was still on its way is dropped.
  virtual void on_call_end(LinePort& /*port*/) {}
};

}  // namespace rv
