// Whole callbacks against the emulated modem where what the modem says decides: a modem in
// its factory state (every command line echoed), lines without a carrier signal (a pty:
// none; a network server serving a pty: always off) judged by the result codes, a modem
// that does not take the line for a while after going on hook, and what the history and
// the local screen say when the dial gives no callback.
#include <gtest/gtest.h>

#include "harness/callback_world.h"
#include "support/history_world.h"

namespace rv::test {
namespace {

std::string screen_of(const CallbackWorld& w) {
  std::string s;
  for (int y = 1; y <= Screen::kRows; ++y) s += w.screen.row_text(y);
  return s;
}

struct ResultsCase {
  const char* name;
  bool factory_modem;  // echo on, as after AT&F
  SimLine::CarrierSignal signal;
  CarrierSource option;
  enum class Far { answers, busy, hangs_up_at_the_password } far;
  EndReason why;
  const char* log_has;  // a log line the run must have written
};
void PrintTo(const ResultsCase& c, std::ostream* os) {
  *os << c.name;
}

class ResultsRun : public ::testing::TestWithParam<ResultsCase> {};

TEST_P(ResultsRun, EndsAsTheModemSaid) {
  const ResultsCase& c = GetParam();
  CallbackWorld w(VirtualClock::at(2026, 12, 22, 20, 5),
                  c.factory_modem ? HayesCore::Options{} : CallbackWorld::quiet_modem());
  w.line->set_carrier_signal(c.signal);
  w.setup().options.carrier = c.option;
  w.caller_calls_in("1");
  switch (c.far) {
    case ResultsCase::Far::answers:
      w.caller_answers_at("555-1234");
      w.caller_types_the_password();
      break;
    case ResultsCase::Far::busy:
      w.world.phone().add("555-1234", Answer::busy());
      break;
    case ResultsCase::Far::hangs_up_at_the_password:
      w.caller_answers_at("555-1234");
      w.caller.on("Please enter the PASSWORD? ", "", 3000, true);
      break;
  }
  w.run();
  EXPECT_EQ(w.why(), c.why) << w.log() << w.world.describe();
  EXPECT_NE(w.log().find(c.log_has), std::string::npos) << w.log();
}

using S = SimLine::CarrierSignal;
using F = ResultsCase::Far;
INSTANTIATE_TEST_SUITE_P(
    Lines, ResultsRun,
    ::testing::Values(
        ResultsCase{"FactoryStateModemValidates", true, S::reported, CarrierSource::automatic,
                    F::answers, EndReason::validated, "Carrier dropped properly."},
        ResultsCase{"PtyJudgedByResultsValidates", true, S::none, CarrierSource::automatic,
                    F::answers, EndReason::validated, "Validation successful"},
        ResultsCase{"PtyTakenAsCarrierNeverLetsGo", false, S::none, CarrierSource::line, F::answers,
                    EndReason::could_not_disconnect, "Could not disconnect user."},
        ResultsCase{"AlwaysOffJudgedByResultsValidates", false, S::always_off,
                    CarrierSource::results, F::answers, EndReason::validated,
                    "Carrier dropped properly."},
        ResultsCase{"PtyBusyIsNoCarrier", false, S::none, CarrierSource::automatic, F::busy,
                    EndReason::no_carrier_on_callback, "No carrier present on callback."},
        ResultsCase{"PtyNoCarrierLineDuringTheCallIsCarrierLost", true, S::none,
                    CarrierSource::automatic, F::hangs_up_at_the_password, EndReason::carrier_lost,
                    "Carrier dropped properly."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// On a pty the modem's NO CARRIER is not taken for the caller's keys: the password entry
// never sees its letters.
TEST(ResultsRun, ThePtysNoCarrierLineIsNoPasswordEntry) {
  CallbackWorld w(VirtualClock::at(2026, 12, 22, 20, 5), HayesCore::Options{});
  w.line->set_carrier_signal(SimLine::CarrierSignal::none);
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  w.caller.on("Please enter the PASSWORD? ", "", 3000, true);
  w.run();
  EXPECT_EQ(w.why(), EndReason::carrier_lost);
  EXPECT_EQ(w.log().find("password"), std::string::npos) << w.log();
  EXPECT_NE(screen_of(w).find("CARRIER LOST"), std::string::npos);
}

// A modem that refuses the line for 5 s after going on hook answers the dial 3 s after
// the hang-up string NO DIAL TONE; --dial-pause 6 lets it dial.
TEST(ResultsRun, TheDialPauseOutwaitsAModemJustOnHook) {
  for (int pause : {3, 6}) {
    CallbackWorld w;
    w.world.modem().set_on_hook_recovery_ms(5000);
    w.setup().options.dial_pause_s = pause;
    w.caller_calls_in("1");
    w.caller_answers_at("555-1234");
    w.caller_types_the_password();
    w.run();
    if (pause == 3) {
      EXPECT_EQ(w.why(), EndReason::no_carrier_on_callback);
      const auto calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].end, "no carrier on callback: NO DIALTONE");
      EXPECT_NE(screen_of(w).find("No callback: NO DIALTONE"), std::string::npos);
    } else {
      EXPECT_EQ(w.why(), EndReason::validated) << w.log();
    }
  }
}

// The dial's answer wait: a far end that answers after 12 rings (72 s) is reached only
// with a longer --dial-wait; the modem's own wait for carrier is raised to match.
TEST(ResultsRun, TheDialWaitCoversASlowAnswer) {
  for (int wait : {60, 90}) {
    CallbackWorld w;
    set_text(w.node.config.init_string, "ATE0V1X4&C1&D2S7=100");
    w.setup().options.dial_wait_s = wait;
    w.caller_calls_in("1");
    w.caller_answers_at("555-1234", 12);
    w.caller_types_the_password();
    w.run();
    EXPECT_EQ(w.why(), wait == 60 ? EndReason::command_timeout : EndReason::validated) << w.log();
  }
}

}  // namespace
}  // namespace rv::test
