// rellavox --test-call against the emulated Hayes modem and phone network, on the virtual
// clock: the one dial of exactly the number given, with the node's initialisation string
// and dialing prefix, what is shown, how the call is judged, and the hang-up. The world
// records every command line the modem received and every number dialed.
#include "door/check/test_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/no_keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/sim/node_files.h"
#include "door/sim/scripted_caller.h"
#include "harness/temp_dir.h"
#include "sim/modem_world.h"
#include "sim/sim_line.h"
#include "sim/sim_stop.h"
#include "sim/virtual_clock.h"

namespace rv::test {
namespace {

HayesCore::Options quiet_modem() {
  HayesCore::Options o;
  o.stored.echo = false;
  return o;
}

struct TestCallRun {
  TestCallRun()
      : world(clock, quiet_modem()), line(std::make_unique<SimLine>(clock)), sim_line(line.get()) {
    world.attach(*line);
    config = sim::NodeFiles::sample().config;  // AT&FE0V1X4&C1&D2, ATDT, ATH0; log rellavox.log
  }

  TestCallResult run(const std::string& number) {
    TestCallSetup s{Platform{screen, keyboard, clock, out,
                             [this](int port) {
                               opened = port;
                               return LineOpenResult{std::move(line), ""};
                             },
                             dir.path(), &stop},
                    config, number,
                    [this](const std::string& l) {
                      shown.push_back(l);
                      if (on_show) on_show(l);
                    },
                    [this](const CheckLine& l) { found.push_back(check_line_text(l)); }};
    return test_call(s);
  }
  const std::vector<std::string>& lines_received() const {
    return world.modem().core().command_lines();
  }
  const std::vector<std::string>& dialed() const { return world.phone().dialed(); }

  TempDir dir;  // the node directory: NODIAL.LST, and where a log would go
  VirtualClock clock{VirtualClock::at(2026, 12, 22, 20, 0)};
  ModemWorld world;
  std::unique_ptr<SimLine> line;
  SimLine* sim_line;
  Screen screen;
  NoKeyboard keyboard;
  StringStdOut out;
  SimStop stop;
  DoorConfig config;
  ScriptedCaller far_end;  // whoever answers the test call
  std::vector<std::string> shown, found;
  std::function<void(const std::string&)> on_show;
  int opened = 0;
};

struct Outcome {
  const char* name;
  std::function<void(TestCallRun&)> setup;
  const char* answer;  // the modem's answer to the dial line
  bool connected;
  const char* judged;  // the line shown after the answer
};
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.name;
}

class TestCallOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(TestCallOutcome, OneDialOfThatNumberThenTheHangUp) {
  const Outcome& o = GetParam();
  TestCallRun r;
  o.setup(r);
  const TestCallResult result = r.run("555-1234");
  EXPECT_EQ(r.opened, 1);
  EXPECT_EQ(r.lines_received(), (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "ATDT555-1234"}));
  EXPECT_EQ(r.dialed(), std::vector<std::string>{"5551234"});
  EXPECT_EQ(r.shown,
            (std::vector<std::string>{
                "test call: COM Port 1 opened, no carrier",
                "test call: a run judges the carrier by the line's carrier detect (--carrier auto)",
                "test call: Initialization String: sent AT&FE0V1X4&C1&D2",
                "test call:   answer OK",
                "test call: Dial: sent ATDT555-1234",
                std::string("test call:   answer ") + o.answer,
                std::string("test call: ") + o.judged,
                "test call: hanging up: DTR off for 3 s" +
                    std::string(o.connected ? ", then the escape and the Hangup String "
                                              "if the carrier stays"
                                            : ""),
                "test call: on hook, no carrier",
            }));
  EXPECT_EQ(r.found, std::vector<std::string>{});
  EXPECT_EQ(result.connected, o.connected);
  EXPECT_TRUE(result.hung_up);
  EXPECT_FALSE(r.world.modem().core().off_hook());
  EXPECT_EQ(test_call_summary("555-1234", result),
            std::string("rellavox --test-call 555-1234: the call ") +
                (o.connected ? "went through" : "did not go through") + " (" + o.answer +
                "); hung up");
  EXPECT_EQ(test_call_exit_status(result), o.connected ? 0 : 1);
  // A test call is no run: no log line, no history line.
  EXPECT_FALSE(r.dir.exists("rellavox.log"));
  EXPECT_FALSE(r.dir.exists("RELLAVOX.HIS"));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, TestCallOutcome,
    ::testing::Values(
        Outcome{"Answers",
                [](TestCallRun& r) {
                  r.world.phone().add("555-1234", Answer::after_rings(2, r.far_end));
                },
                "CONNECT 2400", true, "carrier present: the call went through"},
        Outcome{"Busy", [](TestCallRun& r) { r.world.phone().add("555-1234", Answer::busy()); },
                "BUSY", false, "no carrier: the call did not go through"},
        Outcome{"NeverAnswers",
                [](TestCallRun& r) { r.world.phone().add("555-1234", Answer::never()); },
                "NO CARRIER", false, "no carrier: the call did not go through"},
        Outcome{"NoDialTone", [](TestCallRun& r) { r.world.phone().set_dial_tone(false); },
                "NO DIAL TONE", false, "no carrier: the call did not go through"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The far end stays on line when DTR drops (a modem set to ignore DTR): the escape and the
// hang-up string end the call, as a run's hang-up does.
TEST(TestCall, AModemThatIgnoresDtrIsHungUpWithTheHangUpString) {
  TestCallRun r;
  set_text(r.config.init_string, "AT&FE0V1X4&C1&D0");
  r.world.phone().add("555-1234", Answer::after_rings(2, r.far_end));
  const TestCallResult result = r.run("555-1234");
  EXPECT_EQ(r.lines_received(),
            (std::vector<std::string>{"AT&FE0V1X4&C1&D0", "ATDT555-1234", "+++", "ATH0"}));
  EXPECT_EQ(r.dialed(), std::vector<std::string>{"5551234"});
  EXPECT_TRUE(result.connected);
  EXPECT_TRUE(result.hung_up);
  EXPECT_EQ(r.shown.back(), "test call: on hook, no carrier");
  EXPECT_EQ(test_call_exit_status(result), 0);
}

// A line without a carrier signal (a pty in front of a software modem): the modem's result
// codes tell, as in a run. CONNECT is a call up; after the hang-up, the OK to the Hangup
// String is the call down.
TEST(TestCall, ALineWithoutACarrierSignalIsJudgedByTheResultCodes) {
  struct Case {
    const char* name;
    bool answers;
    std::vector<std::string> received;
    std::string judged;
  };
  for (const Case& c : std::vector<Case>{
           {"answers",
            true,
            {"AT&FE0V1X4&C1&D2", "ATDT555-1234", "+++", "ATH0"},
            "test call: carrier present (by the modem's result code): the call went through"},
           {"busy",
            false,
            {"AT&FE0V1X4&C1&D2", "ATDT555-1234"},
            "test call: no carrier (by the modem's result code): the call did not go through"},
       }) {
    TestCallRun r;
    r.sim_line->set_carrier_signal(SimLine::CarrierSignal::none);
    r.world.phone().add("555-1234", c.answers ? Answer::after_rings(2, r.far_end) : Answer::busy());
    const TestCallResult result = r.run("555-1234");
    EXPECT_EQ(r.shown.at(1),
              "test call: a run judges the carrier by the modem's result codes (--carrier auto)")
        << c.name;
    EXPECT_NE(std::find(r.shown.begin(), r.shown.end(), c.judged), r.shown.end()) << c.name;
    EXPECT_EQ(r.lines_received(), c.received) << c.name;
    EXPECT_EQ(r.dialed(), std::vector<std::string>{"5551234"}) << c.name;
    EXPECT_EQ(result.connected, c.answers) << c.name;
    EXPECT_TRUE(result.hung_up) << c.name;
    EXPECT_EQ(r.shown.back(), "test call: on hook, no carrier") << c.name;
    EXPECT_EQ(test_call_exit_status(result), c.answers ? 0 : 1) << c.name;
  }
}

// A number the no-dial list holds is never dialed: the port is not even opened.
TEST(TestCall, ANumberOnTheNoDialListIsNeverDialed) {
  struct Case {
    const char* number;
    const char* nodial_lst;  // nullptr: none, the built-in list applies
    std::string problem;
  };
  TempDir names;  // only for the file's path in the message
  for (const Case& c : std::vector<Case>{
           {"911", nullptr,
            "problem: test call: 911 matches the no-dial entry 911 of the built-in list: it is "
            "never dialed, and nothing was sent to the modem"},
           {"1-900-555-1234", nullptr,
            "problem: test call: 1-900-555-1234 matches the no-dial entry 1900 of the built-in "
            "list: it is never dialed, and nothing was sent to the modem"},
           {"555-9876", "; the sysop's own\r\n555-98\r\n",
            "problem: test call: 555-9876 matches the no-dial entry 55598 of {dir}/NODIAL.LST: "
            "it is never dialed, and nothing was sent to the modem"},
       }) {
    TestCallRun r;
    if (c.nodial_lst) r.dir.write("NODIAL.LST", c.nodial_lst);
    const TestCallResult result = r.run(c.number);
    std::string problem = c.problem;
    if (const std::size_t at = problem.find("{dir}"); at != std::string::npos)
      problem.replace(at, 5, r.dir.path().string());
    EXPECT_EQ(r.found, std::vector<std::string>{problem}) << c.number;
    EXPECT_EQ(r.opened, 0) << c.number;
    EXPECT_TRUE(r.lines_received().empty()) << c.number;
    EXPECT_TRUE(r.dialed().empty()) << c.number;
    EXPECT_EQ(test_call_summary(c.number, result),
              "rellavox --test-call " + std::string(c.number) + ": not dialed");
    EXPECT_EQ(test_call_exit_status(result), 1) << c.number;
  }
}

// Before anything is sent: a caller may be on line, or the modem does not take its
// initialisation string. Nothing is dialed.
TEST(TestCall, NothingIsDialedWhenTheModemIsNotReady) {
  struct Case {
    const char* name;
    std::function<void(TestCallRun&)> setup;
    std::vector<std::string> received;
    std::string found;
  };
  for (const Case& c : std::vector<Case>{
           {"carrier present",
            [](TestCallRun& r) { r.world.modem().start_connected(r.far_end, 2400); },
            {},
            "problem: test call: COM Port 1: carrier is present, so a caller may be on line: "
            "nothing was sent and nothing dialed; try again when the line is free (a modem that "
            "reports carrier at all times, set with &C0, needs &C1)"},
           {"initialisation refused four times",
            [](TestCallRun& r) { r.world.modem().error_next(4); },
            std::vector<std::string>(4, "AT&FE0V1X4&C1&D2"),
            "problem: test call: Initialization String \"AT&FE0V1X4&C1&D2\" was answered ERROR "
            "four times: the modem does not take it, and a run would end with \"Modem would not "
            "accept command\"; check each command against the modem's manual"},
           {"silent modem",
            [](TestCallRun& r) { r.world.modem().set_silent(); },
            {"AT&FE0V1X4&C1&D2"},
            "problem: test call: Initialization String \"AT&FE0V1X4&C1&D2\" got no answer within "
            "60 s: a run would end with \"Command time out, waiting for input\"; is the modem on "
            "and on this port, with results on (Q0)?"},
       }) {
    TestCallRun r;
    c.setup(r);
    const TestCallResult result = r.run("555-1234");
    EXPECT_EQ(r.lines_received(), c.received) << c.name;
    EXPECT_TRUE(r.dialed().empty()) << c.name;
    EXPECT_EQ(r.found, std::vector<std::string>{c.found}) << c.name;
    EXPECT_FALSE(result.dialed) << c.name;
    EXPECT_EQ(test_call_exit_status(result), 1) << c.name;
  }
}

// Ctrl-C while the number rings: the modem goes back on hook (DTR drop, then the hang-up
// string), and the status is 128 + the signal's number.
TEST(TestCall, AStopSignalWhileRingingPutsTheModemBackOnHook) {
  TestCallRun r;
  r.world.phone().add("555-1234", Answer::never());
  r.on_show = [&r](const std::string& l) {
    if (l == "test call: Dial: sent ATDT555-1234")
      r.clock.schedule_in(10000, [&r] { r.stop.request(2); });
  };
  const TestCallResult result = r.run("555-1234");
  EXPECT_EQ(result.stop_signal, 2);
  EXPECT_EQ(r.dialed(), std::vector<std::string>{"5551234"});
  EXPECT_EQ(r.lines_received(),
            (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "ATDT555-1234", "ATH0"}));
  EXPECT_FALSE(r.world.modem().core().off_hook());
  EXPECT_NE(r.world.modem().journal().find("dtr"), std::string::npos);
  EXPECT_EQ(test_call_summary("555-1234", result),
            "rellavox --test-call 555-1234: stopped by SIGINT; the modem was put back on hook");
  EXPECT_EQ(test_call_exit_status(result), 130);
}

// Only digits, dashes and commas reach the dial line: nothing typed can add a command.
TEST(TestCallNumber, OnlyDigitsDashesAndCommas) {
  const std::string rule =
      ": the number is digits, with dashes or commas (the modem's pause) between them, at most "
      "32 characters, for example 555-1234 or 1-404-555-1234";
  struct Case {
    std::string number, problem;
  };
  for (const Case& c : std::vector<Case>{
           {"555-1234", ""},
           {"1-404-555-1234", ""},
           {"9,555-1234", ""},
           {"5551234", ""},
           {"", "no number given" + rule},
           {"555;ATZ", "555;ATZ is not a number" + rule},
           {"555-1234\r\nATH1", "555-1234\\r\\nATH1 is not a number" + rule},
           {"-5551234", "-5551234 is not a number" + rule},
           {"555-", "555- is not a number" + rule},
           {"555 1234", "555 1234 is not a number" + rule},
           {std::string(33, '5'), std::string(33, '5') + " is too long" + rule},
       }) {
    EXPECT_EQ(test_call_number_problem(c.number), c.problem) << c.number;
  }
}

}  // namespace
}  // namespace rv::test
