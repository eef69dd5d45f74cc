// The Hayes modem core byte by byte and to the virtual millisecond: command lines and
// their results, dialing and its outcomes, DTR, the escape and its guard times, the call's
// data in both directions, incoming calls, and the faults a test can inject.
#include "sim/hayes_core.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/modem_test_kit.h"

namespace rv {
namespace {

using test::CoreDriver;

// Drives a HayesCore through a CoreDriver, which types bytes, switches DTR and advances virtual
// time, and gathers what comes out in dte, party, carrier, calls_up and calls_down. The tests pass
// every time in themselves, so a result can be checked to the millisecond, often by finding
// nothing one millisecond earlier. take_dte hands over the text gathered so far and clears it, so
// a check sees just what came since the last one. Where a test calls the core directly and expects
// output, collect or run_to must come before the output is read.
const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";
const std::string kNoCarrier = "\r\nNO CARRIER\r\n";

// A driver whose directory always meets `plan`.
CoreDriver dialing_into(DialPlan plan, HayesCore::Options options = {}) {
  CoreDriver d(options);
  // The plan is captured by value because the core calls this function long after dialing_into has
  // returned. The digits are ignored, so any number meets the same plan.
  d.core.set_directory([plan](const std::string&) { return plan; });
  return d;
}

DialPlan answers(int rings) {
  // Rings are 6 s apart and the first comes at once, so the answer falls at 6 s times rings:
  // answers(2) connects 12 s after the dial line, answers(0) in the same millisecond.
  return {DialPlan::Kind::answers, rings};
}

// A call already up, echo off, at virtual time 0.
CoreDriver connected(const std::string& setup = "") {
  CoreDriver d;
  // The setup commands share the line with E0, so "&D3" is sent as ATE0&D3 and must not bring its
  // own AT.
  d.type("ATE0" + setup + "\r", 0);
  d.core.start_connected(2400, 0);
  // start_connected goes to the core and not through the driver, so its effects have to be fetched
  // here. The text is then thrown away, but the carrier change at time 0 stays in carrier and
  // tests count on finding it there.
  d.collect(0);
  d.take_dte();
  return d;
}

struct LineCase {
  const char* line;
  // Compared whole, so an empty string means that the modem must say nothing.
  std::string answer;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of its type.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << printable(c.line);
}

class HayesCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(HayesCommandLine, IsAnsweredWithOneResult) {
  CoreDriver d;
  d.type("ATE0\r\n", 0);
  d.take_dte();
  // Echo is off by now, so dte holds the answer alone. The LF behind the CR shows that it neither
  // starts a line nor gets an answer of its own.
  d.type(std::string(GetParam().line) + "\r\n", 10);
  EXPECT_EQ(d.dte, GetParam().answer) << GetParam().line;
}

// Commands run from left to right and take effect within their own line: in ATV0S7? the V0 already
// strips the leading CR LF from the 050 and turns OK into 0 and a CR. AT\N3 and AT&F1 are well
// formed for the parser, so their ERROR comes from the core, which does not know the command or
// the value.
INSTANTIATE_TEST_SUITE_P(
    Lines, HayesCommandLine,
    ::testing::Values(
        LineCase{"ATZ", kOk + "\n"} /* echo is back for the LF */, LineCase{"AT", kOk},
        LineCase{"at&c1&d2s7=45", kOk}, LineCase{"ATE0V1", kOk}, LineCase{"ATM0H1", kOk},
        LineCase{"ATS0=0", kOk}, LineCase{"ATL3M2X4B0", kOk}, LineCase{"AT&K3&W", kOk},
        LineCase{"ATH0", kOk}, LineCase{"ATS7?", "\r\n050\r\n" + kOk},
        LineCase{"AT&C1&D2&K3&M0&Q5&S0&Y0&W0", kOk}, LineCase{"ATE0V1Q0X4L1M1S0=0S7=45", kOk},
        LineCase{"ATS12=25 S12?", "\r\n025\r\n" + kOk}, LineCase{"ATV0S7?", "050\r\n0\r"},
        // Unknown commands and values out of range.
        LineCase{"ATG", kError}, LineCase{"ATE2", kError}, LineCase{"ATX5", kError},
        LineCase{"ATH2", kError}, LineCase{"ATS100=1", kError}, LineCase{"ATS7=256", kError},
        LineCase{"ATS7", kError}, LineCase{"AT&Z", kError}, LineCase{"AT&M6", kError},
        LineCase{"AT&F1", kError}, LineCase{"AT\\N3", kError}, LineCase{"ATE0G", kError},
        // Numeric and quiet results.
        LineCase{"ATV0", "0\r"}, LineCase{"ATV0G", "4\r"}, LineCase{"ATQ1", ""},
        LineCase{"ATQ1G", ""},
        // ATO without a call.
        LineCase{"ATO", kNoCarrier},
        // No "AT": no answer at all; what comes before an "AT" is skipped.
        LineCase{"hang", ""}, LineCase{"@D", ""}, LineCase{"C DCWAS/24,ACCOUNT", ""},
        LineCase{"xxATS7?", "\r\n050\r\n" + kOk}, LineCase{"+++ATH0", kOk}),
    test::PrintedName());

TEST(HayesCore, EchoesEveryByteInCommandModeUntilE0) {
  CoreDriver d;
  d.type("ATZ\r\n", 0);
  // The echo of a line includes its CR and comes before the result, because bytes are echoed as
  // they arrive and the line runs at the CR. The LF arrives after the result and is echoed behind
  // it.
  EXPECT_EQ(d.take_dte(), "ATZ\r" + kOk + "\n");
  d.type("ATE0\r\n", 10);
  EXPECT_EQ(d.take_dte(), "ATE0\r" + kOk) << "the LF after E0 is no longer echoed";
  d.type("ATE1\r\n", 20);
  // The line was typed with echo still off, so only the LF that follows E1 shows.
  EXPECT_EQ(d.take_dte(), kOk + "\n");
}

TEST(HayesCore, RecordsEveryLineAsReceivedAndTheEscapeOnItsOwn) {
  CoreDriver d;
  // The backspace takes the Y out before the line is recorded, which makes it "AT X4". Empty lines
  // leave no record, "hang" is recorded although it gets no answer, and +++ is split from the ATH0
  // typed right behind it.
  d.type("ATZ\r\n\nAT Y\bX4\r\n\r\nhang\r\n+++ATH0\r\n", 0);
  EXPECT_EQ(d.core.command_lines(),
            (std::vector<std::string>{"ATZ", "AT X4", "hang", "+++", "ATH0"}));
}

TEST(HayesCore, AnOverlongLineIsAnsweredErrorAndKeptToItsLimit) {
  CoreDriver d;
  d.type("ATE0\r", 0);
  d.take_dte();
  d.type("AT" + std::string(1000, 'E') + "\r", 10);
  EXPECT_EQ(d.take_dte(), kError);
  // One record is the ATE0 line, the other the long line, of which 1002 characters were typed and
  // kMaxLine kept.
  ASSERT_EQ(d.core.command_lines().size(), 2u);
  EXPECT_EQ(d.core.command_lines().back().size(), HayesCore::kMaxLine);
  d.type("AT\r", 20);
  EXPECT_EQ(d.take_dte(), kOk) << "the next line starts afresh";
}

TEST(HayesCore, ZRestoresTheSettings) {
  CoreDriver d;
  // Each of the three settings differs from its default, so the checks below can tell a full reset
  // from a partial one.
  d.type("ATE0V0S7=20\r", 0);
  d.take_dte();
  d.type("ATZ\r", 10);
  EXPECT_EQ(d.take_dte(), kOk) << "the result in the restored, verbose form";
  EXPECT_TRUE(d.core.profile().echo);
  EXPECT_EQ(d.core.profile().s[7], 50);
}

// Dialing: what comes, and when, for each thing the number does.
struct DialCase {
  const char* name;
  DialPlan plan;
  // Put behind ATE0 on one line, so it has no AT of its own.
  const char* setup;  // commands before the dial
  const char* dial;
  std::string result;
  // Zero means that the result is due in the same millisecond as the CR.
  std::int64_t after_ms;  // from the dial line's CR
};
void PrintTo(const DialCase& c, std::ostream* os) {
  *os << c.name;
}

class HayesDial : public ::testing::TestWithParam<DialCase> {};

TEST_P(HayesDial, ResultComesAtItsTimeAndNotBefore) {
  const DialCase& c = GetParam();
  CoreDriver d = dialing_into(c.plan);
  d.type(std::string("ATE0") + c.setup + "\r", 0);
  d.take_dte();
  const std::int64_t t0 = 1000;
  d.type(std::string(c.dial) + "\r", t0);
  // A byte typed while dialing gives the dial up, but this LF belongs to the dial line and must
  // not count as one.
  d.type("\n", t0);
  if (c.after_ms > 0) {
    // For a result due after 12000 ms the text must still be empty at 12999 and complete at 13000,
    // since the dial starts at 1000.
    d.run_to(t0 + c.after_ms - 1);
    EXPECT_EQ(d.take_dte(), "") << "nothing before its time";
    EXPECT_TRUE(d.carrier.empty());
  }
  d.run_to(t0 + c.after_ms);
  EXPECT_EQ(d.take_dte(), c.result);
  // With V0 the word CONNECT never appears; the code 10 stands for it.
  const bool connects = c.result.find("CONNECT") != std::string::npos || c.result == "10\r";
  EXPECT_EQ(d.core.call_up(), connects);
  if (connects) {
    EXPECT_EQ(d.carrier, (std::vector<std::pair<std::int64_t, bool>>{{t0 + c.after_ms, true}}));
    EXPECT_EQ(d.core.mode(), HayesCore::Mode::online);
  } else {
    EXPECT_EQ(d.core.mode(), HayesCore::Mode::command);
    EXPECT_FALSE(d.core.off_hook());
  }
  // Runs far past the 50 s that S7 allows, so a timer left over from the dial would show up as a
  // second result.
  d.run_to(t0 + 200000);
  EXPECT_EQ(d.take_dte(), "") << "one result per dial";
}

// The times add up from the ring, comma and wait settings. CommasPause is two commas of 2 s and
// one ring of 6 s, 10 s in all. Nine rings would take 54 s, so the 50 s of S7 run out first. At X2
// a busy line goes unnoticed and at X3 a missing dial tone does, so both wait for S7 and end in NO
// CARRIER instead of their own result.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, HayesDial,
    ::testing::Values(
        DialCase{"AnswersAfterTwoRings", answers(2), "", "ATDT555-1234", "\r\nCONNECT 2400\r\n",
                 12000},
        DialCase{"AnswersAtOnce", answers(0), "", "ATDT555-1234", "\r\nCONNECT 2400\r\n", 0},
        DialCase{"CommasPause", answers(1), "", "ATDT9,,555-1234", "\r\nCONNECT 2400\r\n", 10000},
        DialCase{"PulseAndX4Prefix", answers(1), "", "ATX4DP1-404-555-1234", "\r\nCONNECT 2400\r\n",
                 6000},
        DialCase{"X0HasNoSpeed", answers(2), "X0", "ATDT5551234", "\r\nCONNECT\r\n", 12000},
        DialCase{"Numeric", answers(2), "V0", "ATDT5551234", "10\r", 12000},
        DialCase{"AnswersTooLate", answers(9), "", "ATDT5551234", kNoCarrier, 50000},
        DialCase{
            "NeverAnswers", {DialPlan::Kind::no_answer, 0}, "", "ATDT5551234", kNoCarrier, 50000},
        DialCase{"S7Shortens",
                 {DialPlan::Kind::no_answer, 0},
                 "S7=30",
                 "ATDT5551234",
                 kNoCarrier,
                 30000},
        DialCase{"Busy", {DialPlan::Kind::busy, 0}, "", "ATDT5551234", "\r\nBUSY\r\n", 2000},
        DialCase{"BusyNumeric", {DialPlan::Kind::busy, 0}, "V0", "ATDT5551234", "7\r", 2000},
        DialCase{
            "BusyUnseenAtX2", {DialPlan::Kind::busy, 0}, "X2", "ATDT5551234", kNoCarrier, 50000},
        DialCase{"NoDialTone",
                 {DialPlan::Kind::no_dial_tone, 0},
                 "",
                 "ATDT5551234",
                 "\r\nNO DIAL TONE\r\n",
                 2000},
        DialCase{"NoDialToneWaitsS6",
                 {DialPlan::Kind::no_dial_tone, 0},
                 "S6=5",
                 "ATDT5551234",
                 "\r\nNO DIAL TONE\r\n",
                 5000},
        DialCase{"BlindDialAtX3",
                 {DialPlan::Kind::no_dial_tone, 0},
                 "X3",
                 "ATDT5551234",
                 kNoCarrier,
                 50000}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HayesCore, DialLooksUpTheDigitsOnly) {
  std::vector<std::string> asked;
  CoreDriver d;
  d.core.set_directory([&](const std::string& digits) {
    asked.push_back(digits);
    return DialPlan{DialPlan::Kind::busy, 0};
  });
  d.type("ATDT1-(404) 555-1234W,\r", 0);
  // Lets the first dial end in BUSY. Without this the next line would be typed into a running dial
  // and give it up, and the directory would not be asked again.
  d.run_to(100000);
  d.type("ATD\r", 100000);
  // A bare ATD still asks, with an empty number.
  EXPECT_EQ(asked, (std::vector<std::string>{"14045551234", ""}));
}

TEST(HayesCore, ReportsRingingAtEachRingWhenAsked) {
  // The second option turns on the RINGING reports; the first is the speed named in CONNECT.
  CoreDriver d = dialing_into(answers(2), {2400, true});
  d.type("ATE0\r", 0);
  d.take_dte();
  d.type("ATDT5551234\r", 1000);
  // The first ring is due at the very time of the dial, yet typing does not deliver it: what is
  // due comes out when run_to reaches that time.
  EXPECT_EQ(d.take_dte(), "");
  d.run_to(1000);
  EXPECT_EQ(d.take_dte(), "\r\nRINGING\r\n");
  d.run_to(6999);
  EXPECT_EQ(d.take_dte(), "");
  d.run_to(7000);
  EXPECT_EQ(d.take_dte(), "\r\nRINGING\r\n");
  d.run_to(13000);
  EXPECT_EQ(d.take_dte(), "\r\nCONNECT 2400\r\n") << "two rings, then the answer";
}

TEST(HayesCore, RingingGoesOnUntilTheModemGivesUp) {
  CoreDriver d = dialing_into({DialPlan::Kind::no_answer, 0}, {2400, true});
  // E0, V0 and the dial share one line, so its reports are already numeric: 11 for RINGING and 3
  // for NO CARRIER.
  d.type("ATE0V0DT5551234\r", 0);
  d.take_dte();
  d.run_to(60000);
  std::string expected;
  for (int ring = 0; ring < 9; ++ring) expected += "11\r";
  EXPECT_EQ(d.dte, expected + "3\r") << "rings at 0, 6, ..., 48 s, then NO CARRIER at 50 s";
}

// A coming CONNECT must not happen once the dial is given up, whatever gave it up.
struct CancelCase {
  const char* name;
  bool drop_dtr;
  // Left empty and unused when drop_dtr is set.
  const char* typed;  // bytes typed while dialing
  std::string answer;
};
void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << c.name;
}

class HayesPendingConnect : public ::testing::TestWithParam<CancelCase> {};

TEST_P(HayesPendingConnect, IsCancelled) {
  const CancelCase& c = GetParam();
  CoreDriver d = dialing_into(answers(1));
  d.type("ATE0\r", 0);
  d.take_dte();
  d.type("ATDT5551234\r\n", 0);
  if (c.drop_dtr)
    d.dtr(false, 3000);
  else
    d.type(c.typed, 3000);
  // The first byte typed gives the dial up with NO CARRIER, and the line it belongs to brings no
  // result. That is why ATH and ATZ show no OK here.
  EXPECT_EQ(d.take_dte(), c.answer);
  // DTR is back on before the 6 s are over, so a CONNECT that was merely held back by the missing
  // DTR would still come out.
  d.dtr(true, 3500);
  d.run_to(120000);
  EXPECT_EQ(d.take_dte(), "") << "no CONNECT at 6 s";
  EXPECT_TRUE(d.carrier.empty()) << "carrier never came";
  EXPECT_EQ(d.calls_up, 0);
  EXPECT_FALSE(d.core.call_up());
  // No timer may be left: neither the answer nor the end of the S7 wait can fire later.
  EXPECT_FALSE(d.core.next_deadline().has_value());
}

INSTANTIATE_TEST_SUITE_P(Ways, HayesPendingConnect,
                         ::testing::Values(CancelCase{"DtrDrop", true, "", ""},
                                           CancelCase{"Ath", false, "ATH\r\n", kNoCarrier},
                                           CancelCase{"AnyKey", false, " ", kNoCarrier},
                                           CancelCase{"Atz", false, "ATZ\r", kNoCarrier}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HayesCore, TheLfAfterTheDialLineDoesNotAbortIt) {
  CoreDriver d = dialing_into(answers(1));
  d.type("ATE0\r", 0);
  d.take_dte();
  d.type("ATDT5551234\r", 0);
  d.type("\n", 5);
  d.run_to(6000);
  EXPECT_EQ(d.dte, "\r\nCONNECT 2400\r\n");
}

// DTR off during a call, for each &D setting.
struct DtrCase {
  const char* name;
  const char* setting;
  bool call_stays;
  // The mode expected right after DTR goes off.
  HayesCore::Mode mode;
  std::string answer;
};
void PrintTo(const DtrCase& c, std::ostream* os) {
  *os << c.name;
}

class HayesDtrDuringCall : public ::testing::TestWithParam<DtrCase> {};

TEST_P(HayesDtrDuringCall, DoesWhatTheSettingSays) {
  const DtrCase& c = GetParam();
  CoreDriver d = connected(c.setting);
  // The call must have raised carrier at 0, or the drop checked below would prove nothing.
  ASSERT_EQ(d.carrier, (std::vector<std::pair<std::int64_t, bool>>{{0, true}}));
  d.dtr(false, 20000);
  EXPECT_EQ(d.take_dte(), c.answer);
  EXPECT_EQ(d.core.call_up(), c.call_stays);
  EXPECT_EQ(d.core.mode(), c.mode);
  if (c.call_stays) {
    EXPECT_EQ(d.carrier.size(), 1u);
  } else {
    EXPECT_EQ(d.carrier.back(), (std::pair<std::int64_t, bool>{20000, false}))
        << "carrier drops at once";
    EXPECT_EQ(d.calls_down, 1);
  }
}

// D2 is the default, so its case sends no setting. D2 and D3 look the same here; the reset that
// sets them apart is checked in the next test.
INSTANTIATE_TEST_SUITE_P(
    Settings, HayesDtrDuringCall,
    ::testing::Values(DtrCase{"D2HangsUpSilently", "", false, HayesCore::Mode::command, ""},
                      DtrCase{"D3AlsoResets", "&D3", false, HayesCore::Mode::command, ""},
                      DtrCase{"D1GoesToCommandMode", "&D1", true, HayesCore::Mode::command, kOk},
                      DtrCase{"D0Ignores", "&D0", true, HayesCore::Mode::online, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HayesCore, D3PutsTheSettingsBack) {
  CoreDriver d = connected("&D3");
  d.dtr(false, 100);
  // connected() switched echo off, so finding it on shows that the settings were reset.
  EXPECT_TRUE(d.core.profile().echo);
}

TEST(HayesCore, TakesNoCommandsWhileDtrIsOff) {
  CoreDriver d;
  d.dtr(false, 0);
  d.type("ATZ\r", 10);
  EXPECT_EQ(d.take_dte(), "");
  EXPECT_TRUE(d.core.command_lines().empty());
  d.dtr(true, 20);
  d.type("ATZ\r", 30);
  // The echo starts with the new line: nothing typed while DTR was off is kept and put in front of
  // it.
  EXPECT_EQ(d.take_dte(), "ATZ\r" + kOk);
}

// The escape: which timings make "+++" a command and which leave it data.
struct EscapeCase {
  const char* name;
  // In fiftieths of a second: 50 is a guard time of 1000 ms, 25 one of 500 ms.
  int s12;
  std::vector<std::pair<std::int64_t, char>> bytes;  // on line, from the connect at 0
  // The last plus and one guard time, or empty if the bytes must stay data: pluses at 2000, 2500
  // and 3000 with S12=50 escape at 4000.
  std::optional<std::int64_t> escape_at;
};
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class HayesEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(HayesEscape, NeedsItsGuardTimes) {
  const EscapeCase& c = GetParam();
  CoreDriver d = connected("S12=" + std::to_string(c.s12));
  std::string sent;
  for (auto [at, byte] : c.bytes) {
    d.type(std::string(1, byte), at);
    sent.push_back(byte);
  }
  d.run_to(60000);
  EXPECT_EQ(d.party, sent) << "the escape characters reach the party too";
  EXPECT_TRUE(d.core.call_up());
  // The setup line is on record too, so only a last entry of +++ shows that the escape was taken.
  const bool took = !d.core.command_lines().empty() && d.core.command_lines().back() == "+++";
  if (c.escape_at) {
    EXPECT_TRUE(took);
    EXPECT_EQ(d.core.mode(), HayesCore::Mode::command);
    EXPECT_EQ(d.dte, kOk);
    // The OK carries no time, so the moment of the escape is read from the journal's last entry.
    EXPECT_EQ(d.core.journal().entries().back().at_ms, *c.escape_at);
  } else {
    EXPECT_FALSE(took);
    EXPECT_EQ(d.core.mode(), HayesCore::Mode::online);
    EXPECT_EQ(d.dte, "");
  }
}

// Silence of exactly the guard time is enough: x at 1000 and the first plus at 2000 escape, x at
// 1500 does not. The connect at 0 starts the silence as well, so with S12=25 a plus at 600 is late
// enough. Between two pluses the guard time is the limit the other way: 1500 ms from 2000 to 3500
// breaks the row.
INSTANTIATE_TEST_SUITE_P(
    Timings, HayesEscape,
    ::testing::Values(
        EscapeCase{"SilenceBothSides", 50, {{2000, '+'}, {2000, '+'}, {2000, '+'}}, 3000},
        EscapeCase{"SpacedWithinTheGuard", 50, {{2000, '+'}, {2500, '+'}, {3000, '+'}}, 4000},
        EscapeCase{"ExactlyTheGuardBefore",
                   50,
                   {{1000, 'x'}, {2000, '+'}, {2000, '+'}, {2000, '+'}},
                   3000},
        EscapeCase{"ShortS12", 25, {{600, '+'}, {600, '+'}, {600, '+'}}, 1100},
        EscapeCase{"NoSilenceBefore", 50, {{1500, 'x'}, {2000, '+'}, {2000, '+'}, {2000, '+'}}, {}},
        EscapeCase{"ByteWithinTheGuardAfter",
                   50,
                   {{2000, '+'}, {2000, '+'}, {2000, '+'}, {2500, 'y'}},
                   {}},
        EscapeCase{"FourPluses", 50, {{2000, '+'}, {2000, '+'}, {2000, '+'}, {2000, '+'}}, {}},
        EscapeCase{"PlusesTooFarApart", 50, {{2000, '+'}, {3500, '+'}, {3600, '+'}}, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HayesCore, PartyBytesReachTheDteOnlyOnLineAndAtoGoesBack) {
  CoreDriver d = connected();
  d.core.from_party("hello", 100);
  d.collect(100);
  EXPECT_EQ(d.take_dte(), "hello");
  d.type("+++", 2000);
  d.run_to(3000);
  EXPECT_EQ(d.take_dte(), kOk);
  d.core.from_party("lost", 4000);
  d.collect(4000);
  EXPECT_EQ(d.take_dte(), "") << "dropped in command mode";
  d.type("ATO\r\n", 5000);
  EXPECT_EQ(d.take_dte(), "\r\nCONNECT 2400\r\n");
  d.core.from_party("back", 6000);
  d.collect(6000);
  EXPECT_EQ(d.take_dte(), "back");
  EXPECT_EQ(d.party, "+++") << "neither the command nor its LF went to the party";
}

TEST(HayesCore, PartyHangingUpGivesNoCarrierOnLineAndInCommandMode) {
  for (bool escaped : {false, true}) {
    CoreDriver d = connected();
    if (escaped) {
      d.type("+++", 2000);
      d.run_to(3000);
      d.take_dte();
    }
    d.core.call_dropped(5000);
    d.collect(5000);
    EXPECT_EQ(d.take_dte(), kNoCarrier);
    EXPECT_EQ(d.carrier.back(), (std::pair<std::int64_t, bool>{5000, false}));
    EXPECT_EQ(d.calls_down, 1);
    EXPECT_EQ(d.core.mode(), HayesCore::Mode::command);
  }
}

TEST(HayesCore, CarrierFollowsTheCallOnlyWithC1) {
  CoreDriver d;
  d.type("AT&C0\r", 0);
  // With &C0 carrier is on although there is no call. Going back to &C1 makes it follow the call
  // again, so it drops at once.
  EXPECT_EQ(d.carrier, (std::vector<std::pair<std::int64_t, bool>>{{0, true}}));
  d.type("AT&C1\r", 10);
  EXPECT_EQ(d.carrier.back(), (std::pair<std::int64_t, bool>{10, false}));
}

TEST(HayesCore, ZDuringACallHangsUp) {
  CoreDriver d = connected();
  d.type("+++", 2000);
  d.run_to(3000);
  d.type("ATZ\r", 4000);
  EXPECT_FALSE(d.core.call_up());
  EXPECT_EQ(d.calls_down, 1);
  EXPECT_EQ(d.take_dte(), kOk + kOk) << "the escape's OK, then the reset's";
  EXPECT_TRUE(d.core.profile().echo);
}

TEST(HayesCore, ErrorFaultAnswersTheNextLinesWithoutRunningThem) {
  CoreDriver d;
  d.type("ATE0\r", 0);
  d.take_dte();
  // Two lines are to fail. Those at 10 and 20 get ERROR and leave S7 at its default of 50; the one
  // at 30 runs and sets 45.
  d.core.error_next(2);
  d.type("hang\r", 5);
  d.type("ATS7=45\r", 10);
  d.type("ATS7=45\r", 20);
  EXPECT_EQ(d.take_dte(), kError + kError) << "lines without AT do not use the fault up";
  EXPECT_EQ(d.core.profile().s[7], 50);
  d.type("ATS7=45\r", 30);
  EXPECT_EQ(d.take_dte(), kOk);
  EXPECT_EQ(d.core.profile().s[7], 45);
}

TEST(HayesCore, SilentModemRecordsButNeitherEchoesNorAnswersNorDials) {
  bool dialed = false;
  CoreDriver d;
  d.core.set_directory([&](const std::string&) {
    dialed = true;
    // Would connect at once, so a dial that slipped through could not go unnoticed.
    return answers(0);
  });
  d.core.set_silent(true);
  d.type("ATZ\r\nATDT5551234\r\n", 0);
  d.run_to(100000);
  EXPECT_EQ(d.dte, "");
  EXPECT_FALSE(dialed);
  EXPECT_EQ(d.core.command_lines(), (std::vector<std::string>{"ATZ", "ATDT5551234"}));
}

TEST(HayesCore, FailingHangUpKeepsTheCallAndGoesBackOnLine) {
  CoreDriver d = connected();
  d.core.set_hang_up_fails(true);
  // At the default &D2 this would end the call. With the fault set the call outlives it, and the
  // modem is on line once DTR is back.
  d.dtr(false, 1000);
  d.dtr(true, 4000);
  EXPECT_TRUE(d.core.call_up());
  EXPECT_EQ(d.core.mode(), HayesCore::Mode::online);
  // One second after DTR returned, and followed by one second of silence, so both guard times are
  // kept.
  d.type("+++", 5000);
  d.run_to(6000);
  EXPECT_EQ(d.take_dte(), kOk);
  d.type("ATH0\r\n", 9000);
  EXPECT_EQ(d.take_dte(), kOk);
  EXPECT_EQ(d.core.mode(), HayesCore::Mode::online) << "OK, and still on line";
  d.type("still there?", 12000);
  EXPECT_EQ(d.party, "+++still there?");
  EXPECT_EQ(d.carrier.size(), 1u) << "carrier never dropped";
  // The fault stops only the modem's own hang-up, not one from the other side.
  d.core.call_dropped(20000);
  d.collect(20000);
  EXPECT_EQ(d.take_dte(), kNoCarrier) << "the caller can still hang up";
}

TEST(HayesCore, IncomingCallRingsUntilAnswered) {
  CoreDriver d;
  d.type("ATE0\r", 0);
  d.take_dte();
  d.core.incoming_call(1000);
  d.run_to(7000);
  // Rings at 1000 and 7000, each with a RING.
  EXPECT_EQ(d.take_dte(), "\r\nRING\r\n\r\nRING\r\n");
  d.type("ATA\r\n", 8000);
  EXPECT_EQ(d.take_dte(), "\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(d.core.call_up());
  EXPECT_EQ(d.calls_up, 1);
}

TEST(HayesCore, S0AnswersByItself) {
  CoreDriver d;
  d.type("ATE0S0=2\r", 0);
  d.take_dte();
  d.core.incoming_call(1000);
  // S0=2 answers at the second ring, 1000 + 6000 = 7000. One millisecond earlier there is just the
  // first RING.
  d.run_to(6999);
  EXPECT_EQ(d.take_dte(), "\r\nRING\r\n");
  d.run_to(7000);
  EXPECT_EQ(d.take_dte(), "\r\nRING\r\n\r\nCONNECT 2400\r\n");
  EXPECT_EQ(d.carrier.back(), (std::pair<std::int64_t, bool>{7000, true}));
}

TEST(HayesCore, AnsweringWithNobodyCallingGivesUpAfterS7) {
  CoreDriver d;
  d.type("ATE0\r", 0);
  d.core.incoming_call(0, 2);
  // By 20 s the caller has gone, so the ATA below finds nobody and waits the 50 s of S7, from
  // 20000 to 70000.
  d.run_to(20000);
  d.take_dte();
  d.type("ATA\r\n", 20000);
  d.run_to(69999);
  EXPECT_EQ(d.take_dte(), "");
  d.run_to(70000);
  EXPECT_EQ(d.take_dte(), kNoCarrier);
}

// Whatever arrives, in whatever mode and order, the core neither crashes nor grows without
// bound, and its carrier always tells whether a call is up.
TEST(HayesCore, SurvivesAnyInput) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(20261222);
  CoreDriver d = dialing_into(answers(1));
  std::int64_t t = 0;
  for (int i = 0; i < 200000; ++i) {
    // Steps of 0 to 699 ms, about 350 on average, let 200000 rounds cover many hours of virtual
    // time, so rings, guard times and S7 waits run out between the inputs.
    t += static_cast<std::int64_t>(rng() % 700);
    // Out of 100 rounds about 2 switch DTR, 2 bring party data, 1 drops the call, 1 rings, 24 type
    // a whole command and 70 a single random byte.
    const auto pick = rng() % 100;
    if (pick < 2) {
      d.dtr(rng() % 2 == 0, t);
    } else if (pick < 4) {
      d.core.from_party(std::string(rng() % 300, 'p'), t);
    } else if (pick < 5) {
      d.core.call_dropped(t);
    } else if (pick < 6) {
      d.core.incoming_call(t, 3);
    } else if (pick < 30) {
      static const char* words[] = {"ATDT5551234\r", "+++", "ATO\r", "ATA\r", "ATH\r\n", "ATS7?\r"};
      d.type(words[rng() % 6], t);
    } else {
      d.type(std::string(1, static_cast<char>(rng() % 256)), t);
    }
    d.collect(t);
    d.run_to(t);
    // The list is empty until carrier first changes, and back() on an empty vector is undefined.
    if (!d.carrier.empty()) {
      ASSERT_EQ(d.carrier.back().second, d.core.carrier());
    }
    // Trims the driver's own buffers, which grow with the output and are not what this test
    // measures.
    if (d.dte.size() > 100000) d.dte.clear();
    if (d.party.size() > 100000) d.party.clear();
  }
  // The records must stop at their limits, however many lines and events went through.
  EXPECT_LE(d.core.command_lines().size(), HayesCore::kMaxRecordedLines);
  EXPECT_LE(d.core.journal().entries().size(), EventJournal::kCapacity);
}

}  // namespace
}  // namespace rv
