// A far end that answers each command line (bytes up to CR; a lone LF is skipped) with the
// next answer of its script, 100 ms later, and drops the carrier when DTR drops unless told
// otherwise. While on line (a caller connected) bytes are the caller's, up to a "+++". For the
// tests where the exact answer bytes matter (result words, resends); whole callbacks use the
// emulated modem world instead.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "sim/line_port.h"

namespace rv::test {

class AnswerScript : public LinePeer {
 public:
  explicit AnswerScript(std::vector<std::string> answers = {})
      : answers_(answers.begin(), answers.end()) {}

  void on_byte(LinePort& port, std::uint8_t byte) override {
    if (online) {
      escape_ = byte == '+' ? escape_ + 1 : 0;
      if (escape_ == 3) {
        online = false;
        lines_.push_back("+++");
      }
      return;
    }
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
    if (hang_up_fails && (current_ == "ATH" || current_.starts_with("ATH0"))) {
      online = true;
      hang_up_fails = false;  // once: the caller may hang up later
    }
    current_.clear();
    if (silent) return;
    std::string answer = answers_.empty() ? fallback : answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    port.deliver("\r\n" + answer + "\r\n", 100);
  }
  void on_modem_control(LinePort& port, bool dtr, bool /*rts*/) override {
    if (!dtr && drops_with_dtr) {
      port.set_carrier_at(false);
      online = false;
    }
  }

  const std::vector<std::string>& lines() const { return lines_; }

  std::string fallback = "OK";  // the answer once the script has run out
  bool drops_with_dtr = true;
  bool silent = false;
  bool online = false;
  bool hang_up_fails = false;  // the next ATH0 answers, and the caller stays on line

 private:
  std::deque<std::string> answers_;
  std::vector<std::string> lines_;
  std::string current_;
  int escape_ = 0;
};

}  // namespace rv::test
