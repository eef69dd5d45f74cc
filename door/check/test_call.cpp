// rellavox --test-call: the no-dial list, then the initialisation string and one dial line
// through the modem session, the carrier, and the hang-up.
#include "door/check/test_call.h"

#include "common/fixed_text.h"
#include "common/node_dir.h"
#include "common/platform/signal_name.h"
#include "common/platform/stoppable_clock.h"
#include "common/visible_text.h"
#include "door/caller/no_dial_list.h"
#include "door/check/modem_session.h"

namespace rv {

namespace {

// Makes one test call as a chain of gates and turns the outcome into a summary line and an exit
// status. A gate that fails leaves the result's later fields at their defaults, so a result with
// nothing set reads as "not dialed" and exits with 1. The modem session carries the traffic and
// gathers the findings, which are copied into the result as the call ends. A stop signal can
// arrive at several steps; whichever step sees it, its number lands in the result and outranks the
// other outcomes in both the summary and the status.
constexpr std::size_t kLongestNumber = 32;

class TestCall {
 public:
  explicit TestCall(const TestCallSetup& s)
      : s_(s), session_(s.platform, s.config, "test call: ", s.show, s.report, s.carrier) {}

  TestCallResult run() {
    // The order matters: || stops at the first failure, so a number on the no-dial list ends the
    // call before modem_ready() opens the port.
    if (!number_allowed() || !modem_ready()) return finish();
    const DoorConfig& c = s_.config;
    if (!initialised()) return finish();
    // By now the initialisation string has been sent and answered; an empty prefix stops only the
    // dialing, and dialed stays false.
    if (c.dial_string[0] == '\0') {
      session_.problem(
          "Dialing Prefix is empty: nothing was dialed (set it with rellset, for "
          "example ATDT)");
      return finish();
    }
    // Set before the send, because stopped() puts the modem on hook only when dialed is true, and
    // a stop may come while the dial line is still waiting for its answer.
    result_.dialed = true;
    session_.set_dial_wait_s(s_.dial_wait_s);
    const ModemSession::Sent sent = session_.send("Dial", str(c.dial_string) + s_.number, true);
    if (sent == ModemSession::Sent::stop_signal) return stopped();
    // A lost line skips both the carrier check and the hang-up, so answer stays empty and
    // connected and hung_up stay false.
    if (sent == ModemSession::Sent::line_lost) return finish();
    result_.answer = session_.last_answer();
    try {
      // Without an answer the carrier is not judged and connected stays false, but the hang-up
      // below still runs.
      if (sent == ModemSession::Sent::answered) judge_the_call();
    } catch (const StopRequested& stop) {
      session_.disarm_stop();
      result_.stop_signal = stop.signal_number;
      session_.show("stopped by " + signal_name(stop.signal_number));
      session_.modem().put_on_hook();
      return finish();
    }
    hang_up();
    return finish();
  }

 private:
  bool number_allowed() {
    const std::filesystem::path file = find_file(s_.platform.node_dir, "NODIAL.LST");
    const NoDialList list = NoDialList::load(file);
    for (const std::string& n : list.notes()) session_.warning(n);
    const std::optional<std::string_view> hit = list.match(s_.number);
    if (!hit) return true;
    session_.problem(s_.number + " matches the no-dial entry " + std::string(*hit) + " of " +
                     (list.from_file() ? file.string() : std::string("the built-in list")) +
                     ": it is never dialed, and nothing was sent to the modem");
    return false;
  }

  // Carrier found on opening counts as a refusal, not as a connection: the line may hold
  // somebody's call, so run() ends before anything is sent.
  bool modem_ready() {
    switch (session_.open("nothing was dialed")) {
      case ModemSession::Opened::failed:
        return false;
      case ModemSession::Opened::carrier:
        session_.problem(session_.port_name() +
                         ": carrier is present, so a caller may be on line: nothing was sent "
                         "and nothing dialed; try again when the line is free (a modem that "
                         "reports carrier at all times, set with &C0, needs &C1)");
        return false;
      case ModemSession::Opened::ok:
        break;
    }
    return true;
  }

  // The initialisation string as a callback sends it first; a modem that does not answer
  // it, or refuses it four times (a run would end there), is not asked to dial.
  bool initialised() {
    const ModemSession::Sent sent =
        session_.send("Initialization String", str(s_.config.init_string));
    if (sent == ModemSession::Sent::stop_signal) {
      // Called for its effect on the result; the returned copy is dropped. run() then calls
      // finish() again, which is harmless: it copies the findings afresh and keeps a signal
      // already recorded.
      stopped();
      return false;
    }
    // An answer alone is not enough, since a refusal is an answer too: ERROR anywhere in the text
    // also ends the call.
    if (sent != ModemSession::Sent::answered ||
        session_.last_answer().find("ERROR") != std::string::npos) {
      session_.show("Dial: not sent");
      return false;
    }
    return true;
  }

  // As a run judges its callback: the carrier, given a moment after a CONNECT; on a line
  // without a carrier signal, the modem's answer.
  void judge_the_call() {
    result_.connected = session_.modem().carrier_after_dial();
    const std::string by = session_.carrier_by_results() ? " (by the modem's result code)" : "";
    session_.show(result_.connected ? "carrier present" + by + ": the call went through"
                                    : "no carrier" + by + ": the call did not go through");
  }

  void hang_up() {
    ModemChannel& modem = session_.modem();
    session_.show(std::string("hanging up: DTR off for 3 s") +
                  (modem.carrier_present()
                       ? ", then the escape and the Hangup String if the carrier stays"
                       : ""));
    try {
      // A RunEnd from here is not taken as the verdict. Control falls through to the carrier test
      // below, which alone decides hung_up.
      modem.hang_up();
    } catch (const RunEnd&) {
      // The hang-up string was refused or not answered: the carrier below tells.
    } catch (const StopRequested& stop) {
      session_.disarm_stop();
      result_.stop_signal = stop.signal_number;
      session_.show("stopped by " + signal_name(stop.signal_number));
      modem.put_on_hook();
      // hung_up stays false on this path, but the summary tests the stop signal first and so never
      // reports a failed hang-up here.
      return;
    }
    result_.hung_up = !modem.carrier_present();
    if (result_.hung_up) {
      session_.show("on hook, no carrier");
    } else {
      session_.problem(session_.port_name() +
                       ": carrier is still present after the hang-up: the modem did not hang "
                       "up on DTR (&D2) nor on the escape and the Hangup String " +
                       ModemSession::quoted(str(s_.config.hang_string)) +
                       "; a run would leave the caller's call up the same way");
    }
  }

  // A stop signal in a wait: the modem back on hook (it may be dialing), in a few seconds.
  TestCallResult stopped() {
    result_.stop_signal = session_.stop_signal();
    if (result_.dialed) session_.modem().put_on_hook();
    return finish();
  }

  TestCallResult finish() {
    result_.findings = session_.findings();
    // Picks up a signal the session noted that no step has recorded; one already in the result is
    // not overwritten.
    if (result_.stop_signal == 0) result_.stop_signal = session_.stop_signal();
    return result_;
  }

  // Held by reference, so the setup must outlive this object; test_call() keeps the object within
  // its own call.
  const TestCallSetup& s_;
  ModemSession session_;
  TestCallResult result_;
};

}  // namespace

std::string test_call_number_problem(std::string_view number) {
  // Clips what is echoed back to 40 characters: a 36-character number is shown whole, a
  // 50-character one as its first 40 and "...".
  const std::string shown = visible_text(number.substr(0, kLongestNumber + 8)) +
                            (number.size() > kLongestNumber + 8 ? "..." : "");
  const std::string rule =
      ": the number is digits, with dashes or commas (the modem's pause) between them, at "
      "most " +
      std::to_string(kLongestNumber) + " characters, for example 555-1234 or 1-404-555-1234";
  // Must come before the digit tests, since front() and back() are undefined on an empty view.
  if (number.empty()) return "no number given" + rule;
  if (number.size() > kLongestNumber) return shown + " is too long" + rule;
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // Separators may not lead or trail: "-5551234" is refused here. Inside the number they may
  // repeat, so "555,,1234" passes the loop below.
  if (!digit(number.front()) || !digit(number.back())) return shown + " is not a number" + rule;
  for (char ch : number)
    if (!digit(ch) && ch != '-' && ch != ',') return shown + " is not a number" + rule;
  return {};
}

// The number is not checked again on this path; the caller must have passed it through
// test_call_number_problem() first.
TestCallResult test_call(const TestCallSetup& setup) {
  TestCall call(setup);
  return call.run();
}

std::string test_call_summary(std::string_view number, const TestCallResult& r) {
  std::string out = "rellavox --test-call " + std::string(number) + ": ";
  const std::string answer = r.answer.empty() ? "" : " (" + visible_text(r.answer) + ")";
  if (r.stop_signal != 0)
    return out + "stopped by " + signal_name(r.stop_signal) +
           (r.dialed ? "; the modem was put back on hook" : "");
  if (!r.dialed) return out + "not dialed";
  // An empty answer is spelled out as "(no answer)" only when the call failed; a call that went
  // through just omits the parentheses.
  out += r.connected ? "the call went through" + answer
                     : "the call did not go through" + (answer.empty() ? " (no answer)" : answer);
  out += r.hung_up ? "; hung up" : "; the modem did not hang up";
  return out;
}

int test_call_exit_status(const TestCallResult& r) {
  // Tested first, so a stop outranks a call that had already connected: signal 2 gives 130.
  if (r.stop_signal != 0) return 128 + r.stop_signal;
  return r.connected && r.hung_up ? 0 : 1;
}

}  // namespace rv
