// rellavox --check --modem: the modem strings sent through the run's own command exchange
// on the configured port, each shown with the modem's answers.
#include "door/check/modem_check.h"

#include <string_view>

#include "common/fixed_text.h"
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
    if (door_.line->carrier() && reports) {
      problem(port +
              ": carrier is present, so a caller may be on line: nothing was sent to the "
              "modem; try again when the line is free");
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

    bool stopped = false, off_hook_sent = false;
    for (const Step& step : steps) {
      const bool hang_up = std::string_view(step.label) == "Hangup String";
      // After a modem that did not answer, only the hang-up still matters, and only when
      // the off-hook string went out.
      if (stopped && !(hang_up && off_hook_sent)) {
        s_.show("modem: " + std::string(step.label) + ": not sent");
        continue;
      }
      if (std::string_view(step.label) == "Off Hook String") off_hook_sent = true;
      if (!exchange(step)) stopped = true;
    }
    bool all_ok = !stopped;
    for (const CheckLine& l : findings_) all_ok = all_ok && l.level == CheckLevel::note;
    if (all_ok) note("every string was answered OK; no dial string was sent");
    return findings_;
  }

 private:
  // False when the modem did not answer at all.
  bool exchange(const Step& step) {
    const std::string label = step.label;
    if (step.text.empty()) {
      s_.show("modem: " + label +
              ": not sent, it is empty (a run sends a bare CR LF, which no "
              "modem answers)");
      return true;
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
      if (end.why != EndReason::command_timeout) throw;
      s_.show("modem:   no answer in 60 s");
      problem(label + " " + quoted(step.text) +
              " got no answer within 60 s: a run would end with \"Command time out, waiting "
              "for input\"; is the modem on and on this port, with results on (Q0)?");
      return false;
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
      return true;
    }
    if (is_final_answer(last)) {
      if (refusals > 0)
        warning(label + " " + quoted(step.text) + " was answered ERROR " +
                std::to_string(refusals) + " time" + (refusals == 1 ? "" : "s") + " before " +
                std::string(last) + ": a run resends it the same way");
      return true;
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
    return true;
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
};

}  // namespace

std::vector<CheckLine> check_modem(const ModemCheckSetup& setup) {
  ModemCheck check(setup);
  return check.run();
}

}  // namespace rv
