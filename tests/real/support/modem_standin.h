// Starts tests/real/modem_standin.py (a modem behind pyserial's RFC 2217 server) on a free
// port of 127.0.0.1, talks to its control input and reads its event log. The process is
// stopped by its pid when the object goes.
#pragma once

#include <string>
#include <vector>

#include "harness/temp_dir.h"

namespace rv::test {

class ModemStandIn {
 public:
  explicit ModemStandIn(const std::vector<std::string>& extra_args = {});
  ~ModemStandIn();
  ModemStandIn(const ModemStandIn&) = delete;
  ModemStandIn& operator=(const ModemStandIn&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // One control line: "send ff41", "carrier 0", "close".
  void control(const std::string& line);
  // The event log so far, and a bounded wait for a line of it.
  std::vector<std::string> log() const;
  bool wait_for_log(const std::string& line, int timeout_ms = 10000) const;
  bool has_log(const std::string& line) const;

 private:
  TempDir dir_;
  int pid_ = -1;
  int control_fd_ = -1;
  int port_ = 0;
};

}  // namespace rv::test
