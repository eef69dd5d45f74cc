// The modem channel without a run: the port opened, the channel built over it, one command
// sent through the run's own exchange, shown with its answers and judged.
#include "door/check/modem_session.h"

#include "common/fixed_text.h"
#include "common/platform/signal_name.h"
#include "common/platform/stoppable_clock.h"
#include "common/visible_text.h"
#include "door/line/modem_answers.h"

namespace rv {

namespace {

constexpr int kRefused = 4;  // sends that get ERROR before a run gives up

// The README's advice for answers the door cannot read.
constexpr const char* kVerboseHint =
    "the door needs result codes on (Q0), verbose (V1: OK, ERROR, CONNECT) or numeric (V0)";

}  // namespace

// platform_ is the given platform with clock_ put in place of its clock, so waits made through it
// pass the clock that this class hooks for flushing and disarms after a stop.
ModemSession::ModemSession(Platform platform, const DoorConfig& config, std::string prefix,
                           Show show, Report report, CarrierSource carrier, int dial_pause_s)
    : clock_(platform.clock, platform.stop),
      platform_{platform.screen,    platform.keyboard, clock_,       platform.std_out,
                platform.open_line, platform.node_dir, platform.stop},
      config_(config),
      prefix_(std::move(prefix)),
      show_(std::move(show)),
      report_(std::move(report)) {
  options_.carrier = carrier;
  options_.dial_pause_s = dial_pause_s;
  // Builds the channel over no line at all, so modem_ is never null and carrier_by_results() can
  // be asked before open().
  use_line(nullptr);
  // Bytes the line gathers go out before every wait, as in a run.
  clock_.inner().set_before_wait([this] {
    // The hook looks at line_ at each wait, so it follows a line that use_line() puts in later;
    // until open() succeeds there is none to flush.
    if (line_) line_->flush_output();
  });
}

// The hook holds this, so it is taken out before the members are destroyed; a later wait would
// otherwise reach a line_ that is gone.
ModemSession::~ModemSession() {
  clock_.inner().set_before_wait(nullptr);
}

// Takes ownership of the line, which may be null, and rebuilds what stands on it. The channel
// refers to over_line_, which holds a bare pointer to the line, so they are torn down from the top
// and built again from the bottom.
void ModemSession::use_line(std::unique_ptr<SerialLine> opened) {
  modem_.reset();
  over_line_.reset();
  line_ = std::move(opened);
  // The session itself stands in for the run that both objects expect.
  LineRun& run = *this;
  over_line_ = std::make_unique<CallerLine>(line_.get(), platform_, run);
  modem_ = std::make_unique<ModemChannel>(*over_line_, platform_, config_, options_, run);
}

std::string ModemSession::port_name() const {
  if (!line_name_.empty()) return line_name_;
  return "COM Port " + std::to_string(config_.port);
}

// Must return ok before send() is used. The text in cannot finishes each failure message. On
// carrier it returns before a carrier source is chosen or a byte is sent, but the session still
// holds the line open.
ModemSession::Opened ModemSession::open(std::string_view cannot) {
  const std::string port = port_name();
  // The range applies to a COM port only; a line given by name skips it, whatever port number the
  // settings hold.
  if (line_name_.empty() && (config_.port < 1 || config_.port > 4)) {
    problem(port + " is not 1 to 4: " + std::string(cannot));
    return Opened::failed;
  }
  LineOpenResult opened = platform_.open_line(config_.port);
  if (!opened.line) {
    problem(opened.error + ": " + std::string(cannot));
    return Opened::failed;
  }
  use_line(std::move(opened.line));
  line_->set_notice_handler([this](const std::string& text) { note(text); });
  const bool reports = line_->reports_carrier();
  // Carrier is asked only of a line that can report it; on others a caller cannot be noticed here.
  if (reports && line_->carrier()) return Opened::carrier;
  show(port +
       std::string(reports ? " opened, no carrier" : " opened (the line cannot report carrier)"));
  modem_->choose_carrier_source();
  over_line_->set_results_call_up(false);  // no call is up: nobody called in
  const std::string option =
      std::string(" (--carrier ") + carrier_source_name(options_.carrier) + ")";
  // Neither the line nor the result codes can tell the carrier in this case. It is recorded as a
  // problem, yet open() still returns ok, so the strings can be tried.
  if (!reports && !modem_->carrier_by_results()) {
    problem(port +
            " cannot report carrier, and --carrier line takes it as present: every "
            "run would end with \"Could not disconnect user.\" and count any dial as "
            "connected; use --carrier auto or results");
  } else {
    show("a run judges the carrier by " +
         std::string(modem_->carrier_by_results() ? "the modem's result codes"
                                                  : "the line's carrier detect") +
         option);
  }
  return Opened::ok;
}

bool ModemSession::reports_carrier() const {
  return line_ && line_->reports_carrier();
}

bool ModemSession::carrier_by_results() const {
  return modem_->carrier_by_results();
}

// Sent::answered means only that the exchange came to an end, even with refusals or an unreadable
// answer. Whether the command was accepted shows in the findings, so a caller has to look at their
// levels too.
ModemSession::Sent ModemSession::send(const std::string& label, const std::string& text,
                                      bool dial) {
  // Cleared before anything can return, so an empty, unanswered or stopped command does not leave
  // the previous command's answer behind.
  last_answer_.clear();
  if (text.empty()) {
    show(label +
         ": not sent, it is empty (a run sends a bare CR LF, which no "
         "modem answers)");
    // Counts as answered so that the caller goes on to its next string.
    return Sent::answered;
  }
  show(label + ": sent " + visible_text(text));
  Text<200> command{};
  format_text(command, "%s\r\n", text.c_str());
  std::vector<std::string> answers;
  int refusals = 0;
  bool numeric = false;
  try {
    // The callback shows each answer as it arrives, while the exchange may still be resending; one
    // numeric answer among several is enough to set numeric.
    refusals = modem_->exchange_command(text_of(command), dial, [&](std::string_view a) {
      answers.emplace_back(a);
      numeric = numeric || modem_->answer_was_numeric();
      show("  answer " + visible_text(trimmed_answer(a)));
    });
  } catch (const RunEnd& end) {
    // The exchange throws what would end a run. A command timeout leaves a line that can still
    // take the hang-up string; other reasons are treated as a lost line.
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
    clock_.disarm();
    signal_ = stop.signal_number;
    show("stopped by " + signal_name(signal_));
    return Sent::stop_signal;
  }
  // Said once per session, however many commands get numeric answers.
  if (numeric && !numeric_said_) {
    numeric_said_ = true;
    if (modem_->carrier_by_results())
      warning(
          "the modem answers with numeric result codes (V0): the door reads them, but "
          "a call lost during the run shows only as a verbose NO CARRIER line: put V1 "
          "in the Initialization String");
    else
      note("the modem answers with numeric result codes (V0), which the door reads");
  }
  // Stays empty when no answer was collected, which judge() treats like a blank one.
  if (!answers.empty()) last_answer_ = std::string(trimmed_answer(answers.back()));
  judge(label, text, refusals, dial);
  return Sent::answered;
}

// Turns the last answer and the count of refusals into at most one finding; a final answer without
// refusals adds none. The tests run from the most specific to the catch-all, so their order
// decides which message is given.
void ModemSession::judge(const std::string& label, const std::string& text, int refusals,
                         bool dial) {
  const std::string& last = last_answer_;
  // Comes before the final-answer test, so this advice is given however is_final_answer() classes
  // the text. For a dial command the answer goes on to the ordinary tests.
  if (answer_has(last, "NO DIAL") && !dial) {
    // A modem that refuses the line for a while after going on hook (some software
    // modems do): the run's dial comes a few seconds after its Hangup String.
    warning(label + " " + quoted(text) + " was answered " + last +
            ": a modem that says so right after going on hook takes the line only some "
            "time later, and a run dials " +
            std::to_string(options_.dial_pause_s) +
            " s after its Hangup String: give it longer with --dial-pause SECONDS");
    return;
  }
  if (is_final_answer(last)) {
    // Two ERRORs and then OK give "was answered ERROR 2 times before OK", a warning only, because
    // the command did get through.
    if (refusals > 0)
      warning(label + " " + quoted(text) + " was answered ERROR " + std::to_string(refusals) +
              " time" + (refusals == 1 ? "" : "s") + " before " + last +
              ": a run resends it the same way");
    return;
  }
  // Reached only when the last answer was not final; four refusals are named before the wording of
  // that answer is looked at.
  if (refusals >= kRefused) {
    problem(label + " " + quoted(text) +
            " was answered ERROR four times: the modem does not take it, and a run would end "
            "with \"Modem would not accept command\"; check each command against the "
            "modem's manual");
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
  // Only a transmit timeout means that the line is there but holds its output back; each other
  // reason passed in is reported as a line that went away.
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

// The one place that puts the prefix on and stores a finding. The report goes out first because
// the move into findings_ empties the local line; without a report function the finding is just
// kept.
void ModemSession::add(CheckLevel level, std::string text) {
  CheckLine line{level, prefix_ + text};
  if (report_) report_(line);
  findings_.push_back(std::move(line));
}

}  // namespace rv
