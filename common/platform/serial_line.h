// The door's only way to the modem: what it asks of a serial driver and nothing more.
// Backends: a tty device (posix/tty_line), a network serial port (RFC 2217), and the
// simulated line whose far end is a C++ peer (sim/sim_line).
//
// As a WaitSource the line is ready when received data is waiting; a wait on it also ends
// on a carrier change (simulated line: at the change's time; tty: at hang-up, or within
// its polled part's max_block_ms()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/platform/wait_source.h"

namespace rv {

class SerialLine : public WaitSource {
 public:
  // Received data is waiting.
  virtual bool data_waiting() = 0;
  // Room in the transmit buffer and the transmitter empty: one byte may be sent now.
  virtual bool can_send() = 0;
  // Carrier detect.
  virtual bool carrier() = 0;
  // Whether carrier() reads the modem's carrier detect: false on a line without modem
  // status lines (a pty, a network port that never reported them), whose carrier() only
  // says the line is still open.
  virtual bool reports_carrier() { return true; }
  // The next received byte; only called after data_waiting() said so.
  virtual std::uint8_t receive() = 0;
  // Queues one byte; only called after can_send() said so.
  virtual void send(std::uint8_t byte) = 0;
  // Hands the bytes queued by send() to the driver now, as far as it takes them without
  // blocking. Backends that gather sends into one write do this at the start of every wait
  // (the door installs it as the clock's before-wait hook), on every read, before DTR/RTS
  // changes and purges, and when their buffer is full; others send at once.
  virtual void flush_output() {}
  // Discards every received byte not yet read.
  virtual void purge_input() = 0;
  // Discards the received bytes that have reached this side and are not read yet, asking
  // nothing of the far end: the door does this right before a command whose answer it
  // reads, so no earlier answer can pass for it. A network port drops what has arrived
  // without a purge request, whose confirmation would hold back the answer.
  virtual void discard_received() { purge_input(); }
  // Drops what was sent and has not gone out yet (gathered by the backend, or waiting in
  // its driver): once the carrier is lost the modem is in command mode, where the door's
  // text would be taken as commands. A network port keeps its commands for the server.
  virtual void discard_output() {}
  // The line is gone for good (a network port whose connection closed or reset, a device
  // whose far end closed): nothing will ever arrive on it again.
  virtual bool gone() { return false; }
  // Drives DTR and RTS (the modem control register's two low bits).
  virtual void set_modem_control(bool dtr, bool rts) = 0;
  // A wait source that is ready when can_send() is true.
  virtual WaitSource& transmit_ready() = 0;

  bool ready() override { return data_waiting(); }

  // One-time remarks about the line for the local screen (e.g. a device without modem
  // status lines). The door installs a handler right after opening.
  void set_notice_handler(std::function<void(const std::string&)> handler) {
    notice_ = std::move(handler);
  }

 protected:
  void notice(const std::string& text) {
    if (notice_) notice_(text);
  }

 private:
  std::function<void(const std::string&)> notice_;
};

// Opening a port: the line, or why it could not be opened (a message for the sysop).
struct LineOpenResult {
  std::unique_ptr<SerialLine> line;
  std::string error;
  // Something the sysop should know about the port that does not stop the door (a UUCP
  // lock another program holds on the device); empty when there is nothing.
  std::string notice = {};
};

}  // namespace rv
