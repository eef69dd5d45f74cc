// rellavox --check --modem: the modem strings sent through the run's own command exchange
// on the configured port, each shown with the modem's answers.
#include "door/check/modem_check.h"

#include <string_view>

#include "common/fixed_text.h"
#include "common/platform/signal_name.h"
#include "common/platform/stoppable_clock.h"
#include "common/visible_text.h"
#include "door/core/door.h"
#include "door/dial/modem_answers.h"

namespace rv {

namespace {

constexpr int kRefused = 4;  // sends that get ERROR before a run gives up

// The README's advice for answers the door cannot read.
constexpr const char* kVerboseHint =
    "the door needs result codes on (Q0), verbose (V1: OK, ERROR, CONNECT) or numeric (V0)";

struct Step {
  const char* label;
  std::string text;
};

class ModemCheck {
 public:
  explicit ModemCheck(const ModemCheckSetup& s) : s_(s), door_(s.platform) {}

  std::vector<CheckLine> run() {
    const DoorConfig& c = s_.config;
    const std::string port = "COM Port " + std::to_string(c.port);
    if (c.port < 1 || c.port > 4) {
      problem(port + " is not 1 to 4: the modem cannot be tried");
      return findings_;
    }
    LineOpenResult opened = s_.platform.open_line(c.port);
    if (!opened.line) {
      problem(opened.error + ": the modem cannot be tried");
      return findings_;
    }
    door_.line = std::move(opened.line);
    door_.line->set_notice_handler([this](const std::string& text) { note(text); });
    // What the exchange needs of a run's state: a remote caller's line (a local caller's
    // commands are not sent), no caller to lose, no log, no echo of the outdial password.
    door_.config = c;
    clear_text(door_.config.log_file);
    door_.baud = 2400;
    door_.callback_mode = 1;

    const bool reports = door_.line->reports_carrier();
    if (reports && door_.line->carrier()) {
      // The node may be fine: only this test could not be made.
      warning(port +
              ": carrier is present, so a caller may be on line: the modem test was skipped "
              "and nothing was sent; try again when the line is free (a modem that reports "
              "carrier at all times, set with &C0, needs &C1)");
      return findings_;
    }
    s_.show(
        "modem: " + port +
        std::string(reports ? " opened, no carrier" : " opened (the line cannot report carrier)"));
    door_.options.carrier = s_.carrier;
    door_.options.dial_pause_s = s_.dial_pause_s;
    door_.choose_carrier_source();
    by_results_ = door_.carrier_by_results;
    const std::string option = std::string(" (--carrier ") + carrier_source_name(s_.carrier) + ")";
    if (!reports && !by_results_) {
      problem(port +
              " cannot report carrier, and --carrier line takes it as present: every "
              "run would end with \"Could not disconnect user.\" and count any dial as "
              "connected; use --carrier auto or results");
    } else {
      s_.show("modem: a run judges the carrier by " +
              std::string(by_results_ ? "the modem's result codes" : "the line's carrier detect") +
              option);
    }

    std::vector<Step> steps;
    steps.push_back({"Initialization String", str(c.init_string)});
    const std::string special = str(c.special_string);
    // A run sends it for a 2400 bps caller; without a drop file the check sends it as for one.
    if (!special.empty() && special[0] != '\n' && (!s_.caller_speed || *s_.caller_speed == 2400))
      steps.push_back({"2400 Baud String", special});
    steps.push_back({"Off Hook String", str(c.off_string)});
    steps.push_back({"Hangup String", str(c.hang_string)});

    bool stopped = false, off_hook_sent = false, line_lost = false;
    for (const Step& step : steps) {
      const bool hang_up = std::string_view(step.label) == "Hangup String";
      // After a modem that did not answer, or a stop signal, only the hang-up still
      // matters, and only when the off-hook string went out; a line that went away takes
      // nothing more.
      if (line_lost || (stopped && !(hang_up && off_hook_sent))) {
        s_.show("modem: " + std::string(step.label) + ": not sent");
        continue;
      }
      if (std::string_view(step.label) == "Off Hook String") off_hook_sent = true;
      switch (exchange(step)) {
        case Sent::answered:
          break;
        case Sent::no_answer:
          stopped = true;
          break;
        case Sent::line_lost:
          line_lost = stopped = true;
          break;
        case Sent::stop_signal:
          stopped = true;
          break;
      }
    }
    if (signal_ != 0 && s_.stop_signal) *s_.stop_signal = signal_;
    bool all_ok = !stopped;
    for (const CheckLine& l : findings_) all_ok = all_ok && l.level == CheckLevel::note;
    if (all_ok) note("every string was answered OK; no dial string was sent");
    return findings_;
  }

 private:
  enum class Sent { answered, no_answer, line_lost, stop_signal };

  Sent exchange(const Step& step) {
    const std::string label = step.label;
    if (step.text.empty()) {
      s_.show("modem: " + label +
              ": not sent, it is empty (a run sends a bare CR LF, which no "
              "modem answers)");
      return Sent::answered;
    }
    s_.show("modem: " + label + ": sent " + visible_text(step.text));
    format_text(door_.eline, "%s\r\n", step.text.c_str());
    std::vector<std::string> answers;
    int refusals = 0;
    bool numeric = false;
    try {
      refusals = door_.exchange_command(false, [&](std::string_view a) {
        answers.emplace_back(a);
        numeric = numeric || door_.answer_was_numeric;
        s_.show("modem:   answer " + visible_text(trimmed_answer(a)));
      });
    } catch (const RunEnd& end) {
      if (end.why != EndReason::command_timeout) {
        line_ended(label + " " + quoted(step.text), end.why);
        return Sent::line_lost;
      }
      s_.show("modem:   no answer in 60 s");
      problem(label + " " + quoted(step.text) +
              " got no answer within 60 s: a run would end with \"Command time out, waiting "
              "for input\"; is the modem on and on this port, with results on (Q0)?");
      return Sent::no_answer;
    } catch (const StopRequested& stop) {
      // Ctrl-C in a long wait: the modem goes back on hook when the check took it off,
      // and the port gets its settings back as the line closes. A second signal ends the
      // program at once.
      door_.stoppable_clock.disarm();
      signal_ = stop.signal_number;
      s_.show("modem: stopped by " + signal_name(signal_));
      return Sent::stop_signal;
    }
    if (numeric && !numeric_said_) {
      numeric_said_ = true;
      if (by_results_)
        warning(
            "the modem answers with numeric result codes (V0): the door reads them, but "
            "a call lost during the run shows only as a verbose NO CARRIER line: put V1 "
            "in the Initialization String");
      else
        note("the modem answers with numeric result codes (V0), which the door reads");
    }
    const std::string_view last =
        answers.empty() ? std::string_view{} : trimmed_answer(answers.back());
    if (answer_has(last, "NO DIAL")) {
      // A modem that refuses the line for a while after going on hook (some software
      // modems do): the run's dial comes a few seconds after its Hangup String.
      warning(label + " " + quoted(step.text) + " was answered " + std::string(last) +
              ": a modem that says so right after going on hook takes the line only some "
              "time later, and a run dials " +
              std::to_string(door_.options.dial_pause_s) +
              " s after its Hangup String: give it longer with --dial-pause SECONDS");
      return Sent::answered;
    }
    if (is_final_answer(last)) {
      if (refusals > 0)
        warning(label + " " + quoted(step.text) + " was answered ERROR " +
                std::to_string(refusals) + " time" + (refusals == 1 ? "" : "s") + " before " +
                std::string(last) + ": a run resends it the same way");
      return Sent::answered;
    }
    if (refusals >= kRefused) {
      problem(label + " " + quoted(step.text) +
              " was answered ERROR four times: the modem does not take it, and a run would end "
              "with \"Modem would not accept command\"; check each command against the "
              "modem's manual");
    } else if (last.empty()) {
      problem(label + " " + quoted(step.text) +
              " was answered with an empty line: " + kVerboseHint);
    } else {
      problem(label + " " + quoted(step.text) + " was answered " + quoted(std::string(last)) +
              ", which is no result the door knows: " + kVerboseHint);
    }
    return Sent::answered;
  }

  // The command exchange ended because the line can no longer carry it.
  void line_ended(const std::string& what, EndReason why) {
    const std::string port = "COM Port " + std::to_string(s_.config.port);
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

  static std::string quoted(const std::string& s) { return "\"" + visible_text(s) + "\""; }

  void add(CheckLevel level, std::string text) {
    CheckLine line{level, "modem: " + text};
    if (s_.report) s_.report(line);
    findings_.push_back(std::move(line));
  }
  void problem(std::string t) { add(CheckLevel::problem, std::move(t)); }
  void warning(std::string t) { add(CheckLevel::warning, std::move(t)); }
  void note(std::string t) { add(CheckLevel::note, std::move(t)); }

  const ModemCheckSetup& s_;
  Door door_;
  bool by_results_ = false;
  bool numeric_said_ = false;
  std::vector<CheckLine> findings_;
  int signal_ = 0;  // the stop signal that ended the check, 0 for none
};

}  // namespace

std::vector<CheckLine> check_modem(const ModemCheckSetup& setup) {
  ModemCheck check(setup);
  return check.run();
}

}  // namespace rv
