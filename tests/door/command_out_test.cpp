// The modem command exchange and the hang-up, on virtual time, against scripted answers.
#include <gtest/gtest.h>

#include "harness/door_harness.h"
#include "support/answer_script.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

struct Modem : RemoteCaller {
  explicit Modem(std::vector<std::string> answers) : script(std::move(answers)) {
    line->set_peer(&script);
  }
  std::optional<RunEnd> command(const std::string& text) {
    return end_of(door(), [&] { door().modem().command_out(text); });
  }
  AnswerScript script;
};

struct ExchangeCase {
  const char* name;
  std::vector<std::string> answers;
  std::size_t sends;
  bool ends_run;
};
void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.name;
}

class Exchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchange, SendsUntilAFinalWordOrTheFourthRefusal) {
  const ExchangeCase& c = GetParam();
  Modem m(c.answers);
  m.script.fallback = "";  // past the script: no result word at all
  auto end = m.command("ATZ\r\n");
  std::vector<std::string> lines = m.script.lines();
  if (c.ends_run) lines.resize(c.sends);  // the log-off's lines follow
  EXPECT_EQ(lines, std::vector<std::string>(c.sends, "ATZ"));
  if (c.ends_run) {
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(end->why, EndReason::modem_refused);
    return;
  }
  EXPECT_FALSE(end);
  EXPECT_EQ(m.door().modem().last_answer(), "\n" + c.answers[c.sends - 1] + "\r")
      << "the last answer";
  EXPECT_EQ(m.log(), "");
}

INSTANTIATE_TEST_SUITE_P(
    ResultWords, Exchange,
    ::testing::Values(ExchangeCase{"OkAtOnce", {"OK"}, 1, false},
                      ExchangeCase{"BusyIsFinal", {"BUSY"}, 1, false},
                      ExchangeCase{"NoDialToneIsFinal", {"NO DIALTONE"}, 1, false},
                      ExchangeCase{"ConnectWithSpeed", {"CONNECT 2400"}, 1, false},
                      ExchangeCase{"NoCarrierIsFinal", {"NO CARRIER"}, 1, false},
                      ExchangeCase{
                          "ThreeRefusalsThenOk", {"ERROR", "ERROR", "ERROR", "OK"}, 4, false},
                      ExchangeCase{"RefusalThenNoWord", {"ERROR", "RING"}, 2, false},
                      ExchangeCase{"ErrorAndOkIsFinal", {"ERROR OK"}, 1, false},
                      ExchangeCase{"LowerCaseOkIsNoWord", {"ok"}, 1, false},
                      ExchangeCase{"FourRefusals", {"ERROR", "ERROR", "ERROR", "ERROR"}, 4, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CommandOut, FourRefusalsLogAndLogOffOnce) {
  Modem m({"ERROR", "ERROR", "ERROR", "ERROR"});
  m.script.fallback = "ERROR";  // and the log-off's own lines are refused as well
  auto end = m.command("ATH0\r\n");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::modem_refused);
  EXPECT_EQ(m.script.lines(),
            (std::vector<std::string>{"ATH0", "ATH0", "ATH0", "ATH0", "@", "D", "hang"}));
  EXPECT_EQ(m.log(), "Modem would not accept command\r\n\\r\\nERROR\\r\\n\r\n");
}

// The log-off drops the line when the carrier stays; a modem that refuses the hang-up
// command there ends the run after that one log-off instead of starting it again.
TEST(CommandOut, RefusalDuringTheLogOffDoesNotNest) {
  Modem m({});
  m.script.fallback = "ERROR";
  m.script.drops_with_dtr = false;
  set_text(m.setup().config.hang_string, "ATH0");
  m.setup().outdial_connected_at = m.clock.time();
  auto end = end_of(m.door(), [&] { m.door().pcp_logoff(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::modem_refused);
  EXPECT_EQ(m.script.lines(),
            (std::vector<std::string>{"@", "D", "hang", "+++", "ATH0", "ATH0", "ATH0", "ATH0"}));
  EXPECT_EQ(m.log(), "\\r\\nERROR\\r\\n\r\nModem would not accept command\r\n");
}

TEST(CommandOut, LocalCallerExchangesNothing) {
  Modem m({});
  m.setup().caller.baud = 0;
  m.setup().caller.ansi = true;
  m.door().caller_now().colour_prefix(31);
  const std::uint8_t colours_before = m.screen.attribute();
  EXPECT_FALSE(m.command("ATZ\r\n"));
  EXPECT_EQ(m.line->sent(), "");
  EXPECT_EQ(m.clock.now_ms(), 0);
  // The colour prefix went with the command: the next text changes no colour.
  m.door().caller_now().send("x");
  EXPECT_EQ(m.screen.attribute(), colours_before);
}

// A command longer than 79 characters is resent whole.
TEST(CommandOut, LongCommandIsResentWhole) {
  Modem m({"ERROR", "OK"});
  const std::string dial = "AT" + std::string(79, 'X') + "DT" + std::string(60, '9');
  m.command(dial + "\r\n");
  EXPECT_EQ(m.script.lines(), (std::vector<std::string>{dial, dial}));
}

TEST(CommandOut, SilentModemTimesOut) {
  Modem m({});
  m.script.silent = true;
  auto end = m.command("ATZ\r\n");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::command_timeout);
  EXPECT_EQ(m.clock.now_ms(), 60000);
  EXPECT_EQ(m.log(), "Command time out, waiting for input\r\n");
}

// --- hang_up

// A dial's answer: RING and RINGING lines are read past, within the 60 s of the dial; any
// other command takes them as its answer (and no line counts as progress that only
// contains the word).
TEST(CommandOut, DialReadsPastProgressLinesWithinItsSixtySeconds) {
  struct Case {
    const char* lines;
    bool dial;
    const char* answer;  // nullptr: the run ends with the command time-out
  };
  for (const Case& c :
       {Case{"\r\nRING\r\n\r\nRINGING\r\n\r\nCONNECT 2400\r\n", true, "\nCONNECT 2400\r"},
        Case{"\r\nRING\r\n\r\nCONNECT 2400\r\n", false, "\nRING\r"},
        Case{"\r\nRINGING 2\r\n\r\nCONNECT 2400\r\n", true, "\nRINGING 2\r"},
        Case{"\r\nNO CARRIER\r\n", true, "\nNO CARRIER\r"}}) {
    RemoteCaller h;
    std::string lines = c.lines;
    // One line every 6 s, as the rings come.
    for (std::size_t at = 0, n = 0; at < lines.size(); ++n) {
      const std::size_t end = lines.find('\n', lines.find('\n', at) + 1) + 1;
      h.line->deliver(lines.substr(at, end - at), 6000 * static_cast<std::int64_t>(n + 1));
      at = end;
    }
    auto end = end_of([&] { h.door().modem().command_out("ATDT555-1234\r\n", c.dial); });
    EXPECT_FALSE(end) << c.lines;
    EXPECT_EQ(h.door().modem().last_answer(), c.answer) << c.lines;
  }
  RemoteCaller h;  // the far end rings for ever: the dial's 60 s end it
  for (int ring = 1; ring <= 20; ++ring) h.line->deliver("\r\nRINGING\r\n", ring * 6000);
  auto end = end_of([&] { h.door().modem().command_out("ATDT555-1234\r\n", true); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::command_timeout);
  EXPECT_EQ(h.clock.now_ms(), 60000);
  EXPECT_EQ(h.log(), "Command time out, waiting for input\r\n");
}

// What comes back in one burst right after the command: the answer is read behind the
// command's echo, a numeric result code is taken at its CR and put into its words, and a
// dial's answer right behind a RING is not purged away with it. None waits for the
// time-out.
TEST(CommandOut, TheAnswerBehindAnEchoARingOrANumberIsRead) {
  struct Case {
    const char* bytes;
    bool dial;
    const char* answer;
  };
  for (const Case& c : {
           Case{"ATDT555-1234\r\r\nCONNECT 2400\r\n\n", true, "\nCONNECT 2400\r"},
           Case{"ATDT555-1234\r\n\r\nOK\r\n", false, "\nOK\r"},  // LF echoed first
           Case{"0\r", false, "OK\r"},
           Case{"ATDT555-1234\r0\r\n", false, "OK\r"},
           Case{"12\r", true, "CONNECT\r"},
           Case{"\r\nRING\r\n\r\nNO CARRIER\r\n", true, "\nNO CARRIER\r"},
           Case{"2\r7\r", true, "BUSY\r"},
           Case{"ATDT555-1234\r\r\nRINGING\r\n\r\nBUSY\r\n", true, "\nBUSY\r"},
       }) {
    RemoteCaller h;
    h.line->deliver(c.bytes, 100);
    auto end = end_of([&] { h.door().modem().command_out("ATDT555-1234\r\n", c.dial); });
    EXPECT_FALSE(end) << c.bytes;
    EXPECT_EQ(h.door().modem().last_answer(), c.answer) << c.bytes;
    EXPECT_LT(h.clock.now_ms(), 1000) << c.bytes;
    EXPECT_EQ(h.line->sent(), "ATDT555-1234\r\n") << "one send: " << c.bytes;
  }
}

// The dial's answer waits as long as --dial-wait says.
TEST(CommandOut, TheDialWaitsAsLongAsItsOptionSays) {
  RemoteCaller h;
  h.setup().options.dial_wait_s = 90;
  h.line->deliver("\r\nCONNECT 2400\r\n", 75000);
  EXPECT_FALSE(end_of([&] { h.door().modem().command_out("ATDT555-1234\r\n", true); }));
  EXPECT_EQ(h.door().modem().last_answer(), "\nCONNECT 2400\r");
  RemoteCaller other;  // any other command keeps its 60 s
  other.setup().options.dial_wait_s = 90;
  auto end = end_of([&] { other.door().modem().command_out("ATZ\r\n"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::command_timeout);
  EXPECT_EQ(other.clock.now_ms(), 60000);
}

TEST(HangUp, CarrierGoneWithDtrTakesSixSecondsAndNoEscape) {
  Modem m({});
  set_text(m.setup().config.hang_string, "ATH0");
  m.door().modem().hang_up();
  EXPECT_EQ(m.line->journal(true), "0 dtr off rts off\n3000 dtr on rts on\n");
  EXPECT_EQ(m.clock.now_ms(), 6000);
  EXPECT_EQ(m.line->sent(), "") << "the DTR lines are for the local screen only";
  EXPECT_NE(m.screen_text().find("Dropping DTR"), std::string::npos);
  EXPECT_NE(m.screen_text().find("Dropped"), std::string::npos);
}

TEST(HangUp, SurvivingCarrierGetsTheEscapeAndTheHangUpCommand) {
  Modem m({"OK"});
  m.script.drops_with_dtr = false;
  set_text(m.setup().config.hang_string, "ATH0");
  m.setup().calling_back = true;
  m.door().modem().hang_up();
  // 3 s of DTR off, "+++" alone, 3 s, the command (the escape's OK dropped before it) and
  // its answer (100 ms, then the 250 ms purge), 3 s, 3 s.
  EXPECT_EQ(m.line->journal(true),
            "0 dtr off rts off\n3000 dtr on rts on\n3000 send +++\n6000 discard\n"
            "6000 send ATH0\r\n\n6350 purge\n");
  EXPECT_EQ(m.clock.now_ms(), 12350);
  EXPECT_EQ(m.script.lines(), (std::vector<std::string>{"+++", "ATH0"}));
}

TEST(HangUp, LocalCallerStillDropsDtrAndWaits) {
  Modem m({});
  m.setup().caller.baud = 0;
  m.door().modem().hang_up();
  EXPECT_EQ(m.line->control_changes().size(), 2u);
  EXPECT_EQ(m.clock.now_ms(), 6000);
}

}  // namespace
}  // namespace rv::test
