// The modem channel without a run: the port opened with the run's state, one command sent
// through the run's own exchange, shown with its answers and judged.
#include "door/check/modem_session.h"

#include "common/fixed_text.h"
#include "common/platform/signal_name.h"
#include "common/platform/stoppable_clock.h"
#include "common/visible_text.h"

namespace rv {

namespace {

constexpr int kRefused = 4;  // sends that get ERROR before a run gives up

// The README's advice for answers the door cannot read.
constexpr const char* kEchoHint =
    "turn the modem's echo off with E0 at the start of the Initialization String (for "
    "example ATE0V1): the door takes the first line after a command as its answer";
constexpr const char* kVerboseHint =
    "the door needs verbose result codes (V1: OK, ERROR, CONNECT), not numeric ones, and "
    "results on (Q0)";

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of("\r\n ");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of("\r\n ") + 1 - first);
}

bool has(std::string_view answer, std::string_view word) {
  return answer.find(word) != std::string_view::npos;
}

bool is_final(std::string_view a) {
  return has(a, "OK") || has(a, "BUSY") || has(a, "NO DIAL") || has(a, "CONNECT") ||
         has(a, "NO CARRIER");
}

}  // namespace

ModemSession::ModemSession(Platform platform, const DoorConfig& config, std::string prefix,
                           Show show, Report report)
    : platform_(platform),
      config_(config),
      prefix_(std::move(prefix)),
      show_(std::move(show)),
      report_(std::move(report)),
      door_(platform) {}

std::string ModemSession::port_name() const {
  return "COM Port " + std::to_string(config_.port);
}

ModemSession::Opened ModemSession::open(std::string_view cannot) {
  const std::string port = port_name();
  if (config_.port < 1 || config_.port > 4) {
    problem(port + " is not 1 to 4: " + std::string(cannot));
    return Opened::failed;
  }
  LineOpenResult opened = platform_.open_line(config_.port);
  if (!opened.line) {
    problem(opened.error + ": " + std::string(cannot));
    return Opened::failed;
  }
  door_.line = std::move(opened.line);
  door_.line->set_notice_handler([this](const std::string& text) { note(text); });
  // What the exchange needs of a run's state: a remote caller's line (a local caller's
  // commands are not sent), no caller to lose, no log, no echo of the outdial password.
  door_.config = config_;
  clear_text(door_.config.log_file);
  door_.baud = 2400;
  door_.callback_mode = 1;
  if (door_.line->carrier() && door_.line->reports_carrier()) return Opened::carrier;
  return Opened::ok;
}

bool ModemSession::reports_carrier() const {
  return door_.line && door_.line->reports_carrier();
}

ModemSession::Sent ModemSession::send(const std::string& label, const std::string& text,
                                      bool dial) {
  last_answer_.clear();
  if (text.empty()) {
    show(label +
         ": not sent, it is empty (a run sends a bare CR LF, which no "
         "modem answers)");
    return Sent::answered;
  }
  show(label + ": sent " + visible_text(text));
  format_text(door_.eline, "%s\r\n", text.c_str());
  std::vector<std::string> answers;
  int refusals = 0;
  try {
    refusals = door_.exchange_command(dial, [&](std::string_view a) {
      answers.emplace_back(a);
      show("  answer " + visible_text(trimmed(a)));
    });
  } catch (const RunEnd& end) {
    if (end.why != EndReason::command_timeout) {
      line_ended(label + " " + quoted(text), end.why);
      return Sent::line_lost;
    }
    show("  no answer in 60 s");
    problem(label + " " + quoted(text) +
            " got no answer within 60 s: a run would end with \"Command time out, waiting "
            "for input\"; is the modem on and on this port, with results on (Q0)?");
    return Sent::no_answer;
  } catch (const StopRequested& stop) {
    // Ctrl-C in a long wait: what follows puts the modem back as it was, and the port
    // gets its settings back as the line closes. A second signal ends the program at once.
    door_.stoppable_clock.disarm();
    signal_ = stop.signal_number;
    show("stopped by " + signal_name(signal_));
    return Sent::stop_signal;
  }
  if (!answers.empty()) last_answer_ = std::string(trimmed(answers.back()));
  judge(label, text, refusals);
  return Sent::answered;
}

void ModemSession::judge(const std::string& label, const std::string& text, int refusals) {
  const std::string& last = last_answer_;
  if (is_final(last)) {
    if (refusals > 0)
      warning(label + " " + quoted(text) + " was answered ERROR " + std::to_string(refusals) +
              " time" + (refusals == 1 ? "" : "s") + " before " + last +
              ": a run resends it the same way");
    return;
  }
  if (refusals >= kRefused) {
    problem(label + " " + quoted(text) +
            " was answered ERROR four times: the modem does not take it, and a run would end "
            "with \"Modem would not accept command\"; check each command against the "
            "modem's manual");
  } else if (!last.empty() && trimmed(text).size() > 0 && last.starts_with(trimmed(text))) {
    // A run reads the echo as the answer and goes on: it cannot tell OK from ERROR then.
    warning(label + " " + quoted(text) + " came back only as its echo: " + kEchoHint);
  } else if (last.empty()) {
    problem(label + " " + quoted(text) + " was answered with an empty line: " + kVerboseHint);
  } else {
    problem(label + " " + quoted(text) + " was answered " + quoted(last) +
            ", which is no result the door knows: " + kVerboseHint);
  }
}

// The command exchange ended because the line can no longer carry it.
void ModemSession::line_ended(const std::string& what, EndReason why) {
  const std::string port = port_name();
  if (why == EndReason::transmit_timeout) {
    problem(port + " took no byte of the " + what +
            " for 60 s: the port holds its output back, as hardware flow control does "
            "while the modem's CTS is off (is the modem on, and the cable wired for "
            "RTS/CTS?); a run would end with \"Transmit TIMEOUT\"");
  } else {
    problem(port + " went away during the " + what +
            ": its far end closed (a network serial server that closed or reset the "
            "connection, a device unplugged, the other side of a pty closed); nothing "
            "more could be sent, and a run on this line would end at once");
  }
}

std::string ModemSession::quoted(const std::string& s) {
  return "\"" + visible_text(s) + "\"";
}

void ModemSession::add(CheckLevel level, std::string text) {
  CheckLine line{level, prefix_ + text};
  if (report_) report_(line);
  findings_.push_back(std::move(line));
}

}  // namespace rv
