// Whole runs with two lines on the virtual clock: the caller on a Synchronet telnet
// connection (DOOR32.SYS comm type 2), the callback on the door's own modem. What the
// caller sees on each line, what the door's modem was told, MODUSER.DAT, the log and the
// history, and that the telnet connection is never hung up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/sim/user_tab_file.h"
#include "harness/callback_world.h"
#include "harness/telnet_world.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

const std::vector<std::string> kPrepared = {"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0"};

std::vector<std::string> prepared_and(std::vector<std::string> more) {
  std::vector<std::string> all = kPrepared;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

bool has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

std::string history(const TelnetWorld& w) {
  return w.dir.exists("RELLAVOX.HIS") ? w.dir.read("RELLAVOX.HIS") : "";
}

// DTR was dropped on the dial line after this much of what the door sent there.
bool dtr_dropped_after(const SimLine& line, const std::string& sent_before) {
  const auto& actions = line.actions();
  bool seen = false;
  std::string sent;
  for (const SimLine::Action& a : actions) {
    if (a.kind == SimLine::Action::Kind::send) sent += a.bytes;
    if (has(sent, sent_before)) seen = true;
    if (seen && a.kind == SimLine::Action::Kind::control && !a.dtr) return true;
  }
  return false;
}

TEST(TwoLineRun, ValidatedOnTheDialLineAndBackOnTheTelnetConnection) {
  TelnetWorld w;
  w.caller_picks("1");
  w.caller_answers();
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);

  // The telnet connection: banner, password and selection, the announcement, the outcome
  // and the way back; never the password prompt.
  const std::string& telnet = w.telnet_sent();
  EXPECT_TRUE(has(telnet, "PASSWORD -------->")) << telnet;
  EXPECT_TRUE(has(telnet, "Select number for callback?"));
  const std::string announced =
      "Calling 555-1234\r\n"
      "\r\nIn about 30 seconds the BBS will call your modem at the number above.\r\n"
      "Answer that call with your terminal program (type ATA when it rings,\r\n"
      "or set the modem to answer by itself with ATS0=1), and keep this\r\n"
      "session open meanwhile: you come back to it afterwards.\r\n"
      "\r\nPlease have the password ready. <" +
      w.caller.password() + ">\r\n\r\n";
  EXPECT_TRUE(has(telnet, announced)) << telnet;
  EXPECT_FALSE(has(telnet, "your computer back in approximately 30 seconds"));
  EXPECT_FALSE(has(telnet, "Please enter the PASSWORD?"));
  EXPECT_TRUE(has(telnet,
                  "\r\n\r\nThe callback reached you and the password was right: your "
                  "account is upgraded.\r\n\n\rReturning you to the BBS......\n\r"))
      << telnet;
  // Never hung up: no DTR change, no purge asked of it, still open.
  EXPECT_TRUE(w.telnet->control_changes().empty());
  EXPECT_TRUE(w.telnet->carrier());

  // The dial line: the modem's strings, the dial, the prompt and "Password correct.", then
  // the hang-up; no banner there.
  EXPECT_EQ(w.modem_lines(), prepared_and({"ATDT555-1234"}));
  const std::string& dial = w.line->sent();
  EXPECT_TRUE(has(dial, "   Please enter the PASSWORD? "));
  EXPECT_TRUE(has(dial, "\n\r\n\rPassword correct.\n\r\n\rUpdating access....\n\r"));
  EXPECT_FALSE(has(dial, "PASSWORD -------->"));
  EXPECT_TRUE(dtr_dropped_after(*w.line, "Password correct."));
  EXPECT_FALSE(w.world.modem().call_up()) << "the callback's call is down";

  EXPECT_EQ(w.dir.read("MODUSER.DAT"), "0\n50\n50\nA\n");
  EXPECT_EQ(w.log(), "Validation successful, access upgraded.\r\n");
  EXPECT_TRUE(has(history(w), "|socket 7 + dial /dev/ttyUSB1|")) << history(w);
  EXPECT_TRUE(has(history(w), "|validated|")) << history(w);
}

struct Road {
  const char* name;
  std::function<void(TelnetWorld&)> prepare;
  EndReason why;
  std::vector<std::string> modem_lines;
  std::string log;
  const char* told_on_telnet;  // the last thing the telnet connection got; "": nothing new
  const char* history_outcome;
};
void PrintTo(const Road& r, std::ostream* os) {
  *os << r.name;
}

class TwoLineRoads : public ::testing::TestWithParam<Road> {};

TEST_P(TwoLineRoads, EndWithoutUpgradeTheTelnetConnectionLeftOpen) {
  const Road& r = GetParam();
  TelnetWorld w;
  r.prepare(w);
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), r.why);
  EXPECT_EQ(w.modem_lines(), r.modem_lines);
  EXPECT_EQ(w.log(), r.log);
  EXPECT_FALSE(w.dir.exists("MODUSER.DAT"));
  EXPECT_TRUE(w.telnet->control_changes().empty()) << "the telnet connection is never hung up";
  const std::string& telnet = w.telnet_sent();
  if (*r.told_on_telnet != '\0') {
    const std::string told = r.told_on_telnet;
    ASSERT_GE(telnet.size(), told.size()) << telnet;
    EXPECT_EQ(telnet.substr(telnet.size() - told.size()), told) << telnet;
  }
  EXPECT_FALSE(w.world.modem().call_up()) << "the door's own modem is left on hook";
  EXPECT_FALSE(w.world.modem().core().off_hook()) << w.world.modem().journal();
  EXPECT_TRUE(has(history(w), std::string("|") + r.history_outcome + "|")) << history(w);
}

constexpr const char* kNotUpgraded =
    "\r\n\r\nThe password was not given on the callback: your account is not upgraded.\r\n"
    "\n\rReturning you to the BBS......\n\r";
constexpr const char* kDidNotGoThrough =
    "\r\n\r\nThe call to your modem did not go through: your account is not upgraded.\r\n";

INSTANTIATE_TEST_SUITE_P(
    Roads, TwoLineRoads,
    ::testing::Values(
        Road{"wrong password three times",
             [](TelnetWorld& w) {
               w.caller_picks("1");
               w.caller_answers({"PASS\r", "WORD\r", "ABCD\r"});
             },
             EndReason::password_failed, prepared_and({"ATDT555-1234"}),
             "Password Error Try #0\r\nPassword Error Try #1\r\nPassword Error Try "
             "#2\r\nPassword failure.\r\n",
             kNotUpgraded, "wrong password"},
        Road{"nobody answers",
             [](TelnetWorld& w) {
               w.caller_picks("1");
               w.world.phone().add("555-1234", Answer::never());
             },
             EndReason::no_carrier_on_callback, prepared_and({"ATDT555-1234", "ATH0"}),
             "No carrier present on callback.\r\n\r\n", kDidNotGoThrough, "no carrier"},
        Road{"the caller leaves the telnet session during the wait",
             [](TelnetWorld& w) {
               w.caller_picks("1");
               w.world.phone().add("555-1234", Answer::after_rings(2, w.caller));
               w.caller.on("Please have the password ready.", "", 10000, true);
             },
             // Off hook for the wait, then put back on hook on the way out; never dialed.
             EndReason::caller_left,
             {"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0"},
             "Caller left the connection during the callback.\r\n",
             "",
             "caller left"},
        Road{"the caller leaves the telnet session during the call",
             [](TelnetWorld& w) {
               w.caller_picks("1");
               w.caller_answers();         // she would type the password 3 s after the prompt
               w.telnet->close_at(56000);  // the prompt comes 55 s into the run
             },
             EndReason::caller_left, prepared_and({"ATDT555-1234", "ATH0"}),
             "Caller left the connection during the callback.\r\n", "", "caller left"},
        Road{"the call drops on the dial line at the password prompt",
             [](TelnetWorld& w) {
               w.caller_picks("1");
               w.world.phone().add("555-1234", Answer::after_rings(2, w.caller));
               w.caller.on("Please enter the PASSWORD? ", "", 2000, true);
             },
             EndReason::no_carrier_on_callback, prepared_and({"ATDT555-1234", "ATH0"}),
             "No carrier present on callback.\r\n\r\n", kDidNotGoThrough, "no carrier"},
        Road{"the modem refuses the hang-up string before the dial",
             [](TelnetWorld& w) {
               w.caller_picks("1");
               w.caller_answers();
               // Off hook for the wait by then; every line after it is refused.
               w.clock.schedule_in(30000, [&w] { w.world.modem().error_next(4); });
             },
             EndReason::modem_refused, prepared_and({"ATH0", "ATH0", "ATH0", "@", "D", "hang"}),
             "Modem would not accept command\r\n\r\n", "", "modem refused"}),
    PrintedName());

// The callback through the outdial network on a two-line run: Ada's number is in Chicago,
// reached through the network's node there. The dial line carries the whole network
// dialogue and its log-off; the telnet connection gets the outcome afterwards.
struct OutdialRoad {
  const char* name;
  std::function<void(TelnetWorld&, PcpNetwork&)> prepare;
  EndReason why;
  std::string log;
  const char* told_on_telnet;  // how the telnet connection's bytes end
  const char* dial_line_end;   // how the dial line's bytes end
};
void PrintTo(const OutdialRoad& r, std::ostream* os) {
  *os << r.name;
}

class TwoLineOutdialRoads : public ::testing::TestWithParam<OutdialRoad> {};

constexpr const char* kLogOff = "@\r\nD\r\nhang\r\n";  // the network's log-off

PhoneNetwork& chicago(TelnetWorld& w) {
  return w.world.pcp().node("ILCHI")->phone();
}

TEST_P(TwoLineOutdialRoads, TellTheOutcomeOnTheTelnetConnection) {
  const OutdialRoad& r = GetParam();
  TelnetWorld w;
  w.node.user_tab = sim::user_tab({{"Sysop", "", "217-555-0001", 0, 99, ""},
                                   {"Ada", "Ada Lovelace", "312-555-9876", 0, 10, ""}});
  w.caller_picks("1");
  r.prepare(w, outdial_network(w.world, w.node));
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), r.why);
  EXPECT_EQ(w.log(), r.log);
  EXPECT_EQ(w.modem_lines(), prepared_and({"ATDT555-0000"}));

  const std::string& telnet = w.telnet_sent();
  EXPECT_TRUE(has(telnet, "Calling 555-9876\r\n")) << telnet;
  EXPECT_FALSE(has(telnet, "Please enter the PASSWORD?")) << telnet;
  const std::string told = r.told_on_telnet;
  ASSERT_GE(telnet.size(), told.size()) << telnet;
  EXPECT_EQ(telnet.substr(telnet.size() - told.size()), told) << telnet;
  EXPECT_TRUE(w.telnet->control_changes().empty()) << "the telnet connection is never hung up";

  const std::string& dial = w.line->sent();
  const std::string dial_end = r.dial_line_end;
  ASSERT_GE(dial.size(), dial_end.size()) << dial;
  EXPECT_EQ(dial.substr(dial.size() - dial_end.size()), dial_end) << dial;
  EXPECT_FALSE(has(dial, "Returning you to the BBS")) << dial;
  EXPECT_FALSE(w.world.modem().call_up()) << "the network call is down";
  // The dial line is hung up after the log-off, whatever the network did with its call.
  EXPECT_TRUE(dtr_dropped_after(*w.line, kLogOff)) << w.line->sent();
  EXPECT_FALSE(w.world.modem().core().off_hook()) << w.world.modem().journal();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TwoLineOutdialRoads,
    ::testing::Values(
        OutdialRoad{"validated",
                    [](TelnetWorld& w, PcpNetwork&) {
                      chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
                      w.caller.on("Please enter the PASSWORD? ", "{password}\r", 3000);
                    },
                    EndReason::validated,
                    "Validation successful, access upgraded.\r\n"
                    "\\r\\nDISCONNECTED 00:00:25\\r\\n@\r\n",
                    "\r\n\r\nThe callback reached you and the password was right: your account "
                    "is upgraded.\r\n\n\rReturning you to the BBS......\n\r",
                    "\n\rCall Back Anytime!  Bye!\n\r@\r\nD\r\nhang\r\n"},
        OutdialRoad{"wrong password three times",
                    [](TelnetWorld& w, PcpNetwork&) {
                      chicago(w).add("9,555-9876", Answer::after_rings(2, w.caller));
                      for (const char* e : {"PASS\r", "WORD\r", "ABCD\r"})
                        w.caller.on("Please enter the PASSWORD? ", e, 3000);
                    },
                    EndReason::password_failed,
                    "Password Error Try #0\r\nPassword Error Try #1\r\nPassword Error Try "
                    "#2\r\nPassword failure.\r\n\\r\\nDISCONNECTED 00:00:31\\r\\n@\r\n",
                    kNotUpgraded, kLogOff},
        OutdialRoad{
            "nobody answers the outdial modem's call",
            [](TelnetWorld& w, PcpNetwork&) { chicago(w).add("9,555-9876", Answer::never()); },
            EndReason::pcp_no_answer, "\\r\\nDISCONNECTED 00:00:27\\r\\n@\r\n", kDidNotGoThrough,
            kLogOff},
        OutdialRoad{"the network refuses the connection",
                    [](TelnetWorld&, PcpNetwork& pcp) { pcp.set_refuse(); }, EndReason::pcp_refused,
                    "\\r\\nILCHI REFUSED\\r\\n@\r\n\\r\\nDISCONNECTED 00:00:00\\r\\n@\r\n",
                    kDidNotGoThrough, kLogOff}),
    PrintedName());

}  // namespace
}  // namespace rv::test
