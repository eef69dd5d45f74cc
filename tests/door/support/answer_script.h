// A far end that answers each command line (bytes up to CR; a lone LF is skipped) with the
// next answer of its script, 100 ms later, and drops the carrier when DTR drops unless told
// otherwise. For the tests where the exact answer bytes matter (result words, resends);
// whole callbacks use the emulated modem world instead.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/platform/sim/line_port.h"

namespace rv::test {

class AnswerScript : public LinePeer {
 public:
  explicit AnswerScript(std::vector<std::string> answers = {})
      : answers_(answers.begin(), answers.end()) {}

  void on_byte(LinePort& port, std::uint8_t byte) override {
    if (byte == '\n' && current_.empty()) return;
    if (byte != '\r') {
      current_.push_back(static_cast<char>(byte));
      if (current_ == "+++") {
        lines_.push_back(current_);
        current_.clear();
      }
      return;
    }
    lines_.push_back(current_);
    current_.clear();
    if (silent) return;
    std::string answer = answers_.empty() ? fallback : answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    port.deliver("\r\n" + answer + "\r\n", 100);
  }
  void on_modem_control(LinePort& port, bool dtr, bool /*rts*/) override {
    if (!dtr && drops_with_dtr) port.set_carrier_at(false);
  }

  const std::vector<std::string>& lines() const { return lines_; }

  std::string fallback = "OK";  // the answer once the script has run out
  bool drops_with_dtr = true;
  bool silent = false;

 private:
  std::deque<std::string> answers_;
  std::vector<std::string> lines_;
  std::string current_;
};

}  // namespace rv::test
