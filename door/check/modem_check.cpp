// rellavox --check --modem: the modem strings sent through the run's own command exchange
// on the configured port, each shown with the modem's answers.
#include "door/check/modem_check.h"

#include <string_view>

#include "common/fixed_text.h"
#include "door/check/modem_session.h"

namespace rv {

namespace {

struct Step {
  const char* label;
  std::string text;
};

class ModemCheck {
 public:
  explicit ModemCheck(const ModemCheckSetup& s)
      : s_(s),
        session_(s.platform, s.config, "modem: ", s.show, s.report, s.carrier, s.dial_pause_s) {
    if (!s.line_name.empty()) session_.name_line(s.line_name);
  }

  std::vector<CheckLine> run() {
    const DoorConfig& c = s_.config;
    switch (session_.open("the modem cannot be tried")) {
      case ModemSession::Opened::failed:
        return session_.findings();
      case ModemSession::Opened::carrier:
        // The node may be fine: only this test could not be made.
        session_.warning(session_.port_name() +
                         ": carrier is present, so a caller may be on line: the modem test was "
                         "skipped and nothing was sent; try again when the line is free (a "
                         "modem that reports carrier at all times, set with &C0, needs &C1)");
        return session_.findings();
      case ModemSession::Opened::ok:
        break;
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
        session_.show(std::string(step.label) + ": not sent");
        continue;
      }
      if (std::string_view(step.label) == "Off Hook String") off_hook_sent = true;
      switch (session_.send(step.label, step.text)) {
        case ModemSession::Sent::answered:
          break;
        case ModemSession::Sent::line_lost:
          line_lost = stopped = true;
          break;
        case ModemSession::Sent::no_answer:
        case ModemSession::Sent::stop_signal:
          stopped = true;
          break;
      }
    }
    if (session_.stop_signal() != 0 && s_.stop_signal) *s_.stop_signal = session_.stop_signal();
    bool all_ok = !stopped;
    for (const CheckLine& l : session_.findings()) all_ok = all_ok && l.level == CheckLevel::note;
    if (all_ok) session_.note("every string was answered OK; no dial string was sent");
    return session_.findings();
  }

 private:
  const ModemCheckSetup& s_;
  ModemSession session_;
};

}  // namespace

std::vector<CheckLine> check_modem(const ModemCheckSetup& setup) {
  ModemCheck check(setup);
  return check.run();
}

}  // namespace rv
