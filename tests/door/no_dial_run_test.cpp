// Whole runs with numbers on the no-dial list, against the emulated modem world: what the
// caller is offered, what the modem receives (never a dial line on the list), the log.
// And the last guard of the dial step, called directly as only a fault elsewhere could
// reach it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "door/caller/phone_split.h"
#include "harness/callback_world.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

std::string colour(int fg) {
  return "\033[1m\033[" + std::to_string(fg) + "m\033[40m";
}

const std::string kNotCalled = " is not a number the BBS will call.\n\r\n\r";

bool dial_line_sent(const CallbackWorld& w) {
  for (const std::string& l : w.modem_lines())
    if (l.starts_with("ATD")) return true;
  return false;
}

TEST(NoDialRun, FirstNumberDeniedTheCallerCanChooseOnlyTheSecond) {
  CallbackWorld w;
  w.node.drop.user.home_phone = "911-1234";
  w.node.config.ld = 1;
  w.caller_calls_in("2");
  w.caller_answers_at("1-312-555-9876");
  w.caller_types_the_password();
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);
  const std::string& saw = w.caller.received();
  EXPECT_NE(saw.find(colour(37) + "<1>  911-1234" + colour(31) + kNotCalled + colour(37) +
                     "<2>  312-555-9876" + colour(33) +
                     " is Long Distance & the BBS will hangup after validation.\n\r\n\r" +
                     colour(37) + "\r\n\rSelect number for callback? (2, Q to Quit)"),
            std::string::npos)
      << saw;
  EXPECT_EQ(w.modem_lines(),
            (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0", "ATDT1-312-555-9876"}));
  EXPECT_EQ(w.log(),
            "Will not call 911-1234: matches no-dial entry 911\r\n"
            "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n");
}

// A number with more digits than the door dials (a country code) is never
// offered: cut to its last ten digits it would be another subscriber's number. Its row says
// why, the log names it, and picking it anyway dials nothing.
TEST(NoDialRun, NumberLongerThanTheDoorDialsIsNeverOffered) {
  struct Case {
    const char* typed;
    const char* digits;  // how many, as the log says it
  };
  for (const Case& c : {Case{"442079460958", "12"}, Case{"33612345678", "11"}}) {
    CallbackWorld w;
    w.node.drop.user.home_phone = c.typed;
    w.node.config.ld = 1;
    w.caller_calls_in("1");
    EXPECT_EQ(w.run(), 0) << c.typed;
    EXPECT_EQ(w.why(), EndReason::number_refused) << c.typed;
    EXPECT_NE(
        w.caller.received().find(colour(37) + "<1>  " + c.typed + colour(31) +
                                 " has more digits than the BBS can dial.\n\r\n\r" + colour(37) +
                                 "<2>  312-555-9876" + colour(33) +
                                 " is Long Distance & the BBS will hangup after "
                                 "validation.\n\r\n\r" +
                                 colour(37) + "\r\n\rSelect number for callback? (2, Q to Quit)"),
        std::string::npos)
        << w.caller.received();
    EXPECT_TRUE(w.modem_lines().empty()) << c.typed;
    EXPECT_TRUE(w.line->control_changes().empty()) << c.typed;
    EXPECT_EQ(w.log(), std::string("Will not call ") + c.typed + ": " + c.digits +
                           " digits, more than the BBS dials (10, or 11 beginning with 1)\r\n");
  }
}

TEST(NoDialRun, PickingTheDeniedNumberAnywayEndsWithoutACall) {
  CallbackWorld w;
  w.node.drop.user.home_phone = "911-1234";
  w.caller_calls_in("1");
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::number_refused);
  EXPECT_TRUE(w.modem_lines().empty());
  EXPECT_TRUE(w.line->control_changes().empty()) << "the caller is not hung up";
}

TEST(NoDialRun, TwoDeniedNumbersAreNotCalledAtAll) {
  for (const char* key : {"1", "2", "Q"}) {
    CallbackWorld w;
    w.node.drop.user.home_phone = "911-1234";
    w.node.drop.user.data_phone = "1900-5551234";
    w.node.config.ld = 1;
    w.caller_calls_in(key);
    EXPECT_EQ(w.run(), 0);
    EXPECT_TRUE(w.caller.received().find(
                    colour(37) + "<1>  911-1234" + colour(31) + kNotCalled + colour(37) +
                    "<2>  1900-5551234" + colour(31) + kNotCalled + colour(37) +
                    "\r\n\rSelect number for callback? (Q to Quit)") != std::string::npos)
        << w.caller.received();
    EXPECT_TRUE(w.modem_lines().empty()) << key;
    EXPECT_TRUE(w.line->control_changes().empty()) << key;
    EXPECT_EQ(w.log(),
              "Will not call 911-1234: matches no-dial entry 911\r\n"
              "Will not call 1900-5551234: matches no-dial entry 1900\r\n");
  }
}

// Every denied number, as a local call (its exchange listed), a toll call in the home area
// and a long-distance call, with long-distance callbacks on: the caller picks it, and the
// modem never receives a dial line. The user record holds 12 characters of a number, so
// the long forms are typed without a dash.
class DeniedNumbers : public ::testing::TestWithParam<const char*> {};

TEST_P(DeniedNumbers, NoDialLineEverReachesTheModem) {
  for (const char* list : {"217\r\n555\r\n", "217\r\n911\r\n411\r\n976\r\n900\r\n555\r\n",
                           "212\r\n911\r\n976\r\n555\r\n"}) {
    CallbackWorld w;
    w.node.drop.user.home_phone = GetParam();
    w.node.local_list = list;
    w.node.config.ld = 1;
    w.caller_calls_in("1");
    w.caller_answers_at("555-1212");  // a world that would answer, were it dialed
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.why(), EndReason::number_refused) << GetParam() << " " << list;
    EXPECT_FALSE(dial_line_sent(w)) << GetParam() << " " << list;
    EXPECT_TRUE(w.world.phone().dialed().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Issue, DeniedNumbers,
                         ::testing::Values("911-1234", "212-911-1234", "411-5555", "1900-5551234",
                                           "900-555-1234", "976-1234", "212-976-1234", "555-1212",
                                           "1212-5551212"));

// A node's own NODIAL.LST (any letter case) replaces the built-in list in a whole run.
TEST(NoDialRun, TheNodesListReplacesTheBuiltInOne) {
  CallbackWorld w;
  w.node.drop.user.home_phone = "911-1234";  // not on this node's list: offered
  w.node.drop.user.data_phone = "555-1234";
  w.dir.write("NoDial.Lst", "; a party line\r\n5551\r\n");
  w.caller_calls_in("1");
  w.caller_answers_at("911-1234");
  w.caller_types_the_password();
  w.node.local_list = "217\r\n911\r\n555\r\n";
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);
  EXPECT_NE(w.caller.received().find(colour(37) + "<1>  911-1234\n\r\n\r" + colour(37) +
                                     "<2>  555-1234" + colour(31) + kNotCalled),
            std::string::npos)
      << w.caller.received();
  EXPECT_EQ(w.modem_lines().back(), "ATDT911-1234");
  EXPECT_TRUE(w.log().starts_with("Will not call 555-1234: matches no-dial entry 5551\r\n"))
      << w.log();
}

// A NODIAL.LST that is there but cannot be read: no number can be checked against the
// sysop's list, so none is offered (whatever the built-in list says of it), and the local
// screen and the log say why. A FIFO of that name is not waited on.
TEST(NoDialRun, AListThatCannotBeReadLetsNoNumberThrough) {
  struct Case {
    const char* name;
    std::function<void(CallbackWorld&)> setup;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder of that name",
       [](CallbackWorld& w) { std::filesystem::create_directory(w.dir / "NODIAL.LST"); },
       "Is a directory"},
      {"a FIFO nobody writes to",
       [](CallbackWorld& w) { ASSERT_EQ(::mkfifo((w.dir / "NODIAL.LST").c_str(), 0600), 0); },
       "Is a FIFO, not a regular file"},
      {"an I/O error",
       [](CallbackWorld& w) {
         w.dir.write("NODIAL.LST", "911\r\n");
         auto ops = std::make_unique<FaultyFileOps>();
         ops->only_for("NODIAL.LST").fail(FileCall::read, 0, EIO);
         w.setup().files = ops.get();
         w.files = std::move(ops);
       },
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallbackWorld w;
    w.node.config.ld = 1;
    c.setup(w);
    w.caller_calls_in("1");
    w.caller_answers_at("555-1234");
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.why(), EndReason::number_refused);
    EXPECT_NE(
        w.caller.received().find(colour(37) + "<1>  217-555-1234" + colour(31) + kNotCalled +
                                 colour(37) + "<2>  312-555-9876" + colour(31) + kNotCalled +
                                 colour(37) + "\r\n\rSelect number for callback? (Q to Quit)"),
        std::string::npos)
        << w.caller.received();
    EXPECT_FALSE(dial_line_sent(w));
    EXPECT_TRUE(w.line->control_changes().empty()) << "the caller is not hung up";
    const std::string why = std::string(": NODIAL.LST cannot be read: ") + c.reason + "\r\n";
    EXPECT_EQ(w.log(), "Will not call 217-555-1234" + why + "Will not call 312-555-9876" + why);
    std::string screen;
    for (int y = 1; y <= Screen::kRows; ++y) screen += w.screen.row_text(y);
    EXPECT_NE(screen.find(std::string("NODIAL.LST cannot be read: ") + c.reason +
                          "; no number is called back this run"),
              std::string::npos)
        << screen;
  }
}

// --- the last guard, in the dial step itself

// The door at the dial step, with the caller's number 1 set as a fault elsewhere could
// leave it: offered and chosen although it is on the list.
struct AtTheDialStep : CallbackWorld {
  AtTheDialStep(const char* exchange, const char* last_four, std::int16_t area, NumberClass cls) {
    node.write_to(dir.path());
    attach_line();
    setup().config = node.config;
    setup().caller.baud = 2400;
    setup().caller.log_hour = 20;
    setup().caller.limit_hour = 1;
    const std::string typed =
        (area != 0 ? std::to_string(area) + "-" : std::string()) + exchange + "-" + last_four;
    setup().caller.numbers[0] = split_number(typed);
    setup().verdicts.number_class = {cls, NumberClass::long_distance};
    setup().verdicts.may_choose = {true, false};
    setup().verdicts.chosen_number = 0;
    caller.on("ERROR", "", 0);  // nothing: she just goes when DTR drops
    world.modem().start_connected(caller, 2400);
  }
  std::optional<RunEnd> dial() {
    return end_of(door(), [&] { door().callback(); });
  }
};

TEST(NoDialGuard, ALocalDialLineOnTheListIsNeverSent) {
  AtTheDialStep w("911", "1234", 0, NumberClass::local);
  auto end = w.dial();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::dial_line_on_no_dial_list);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(w.modem_lines(), (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0"}));
  EXPECT_EQ(w.log(),
            "Carrier dropped properly.\r\nDial line not sent: 911-1234 matches no-dial entry "
            "911\r\n");
}

TEST(NoDialGuard, LongDistanceDialLinesAreCheckedWithTheirOneAndAreaCode) {
  struct {
    std::int16_t area;
    NumberClass cls;
    const char* exchange;
    const char* logged;
  } cases[] = {
      {900, NumberClass::long_distance, "555",
       "Dial line not sent: 1-900-555-1234 matches no-dial entry 1900\r\n"},
      {217, NumberClass::home_area_toll, "411",
       "Dial line not sent: 1-411-1234 matches no-dial entry 1411\r\n"},
  };
  for (const auto& c : cases) {
    AtTheDialStep w(c.exchange, "1234", c.area, c.cls);
    w.setup().config.ld = 1;
    auto end = w.dial();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->why, EndReason::dial_line_on_no_dial_list);
    EXPECT_FALSE(dial_line_sent(w)) << c.logged;
    EXPECT_EQ(w.log(), std::string("Carrier dropped properly.\r\n") + c.logged);
  }
}

TEST(NoDialGuard, TheNodesListIsTheOneTheGuardUses) {
  AtTheDialStep w("555", "1234", 0, NumberClass::local);
  w.dir.write("nodial.lst", "5551\r\n");
  auto end = w.dial();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::dial_line_on_no_dial_list);
  EXPECT_FALSE(dial_line_sent(w));

  AtTheDialStep allowed("911", "1234", 0, NumberClass::local);
  allowed.dir.write("NODIAL.LST", "5551\r\n");
  end = allowed.dial();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::no_carrier_on_callback);  // dialed: the list has no 911
  EXPECT_EQ(allowed.modem_lines().back(), "ATDT911-1234");
}

// With a list that cannot be read the guard lets no dial line out, listed or not.
TEST(NoDialGuard, AListThatCannotBeReadSendsNoDialLine) {
  AtTheDialStep w("555", "1234", 0, NumberClass::local);
  std::filesystem::create_directory(w.dir / "NODIAL.LST");
  auto end = w.dial();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::dial_line_on_no_dial_list);
  EXPECT_FALSE(dial_line_sent(w));
  EXPECT_EQ(w.log(),
            "Carrier dropped properly.\r\nDial line not sent: 555-1234: NODIAL.LST cannot be "
            "read: Is a directory\r\n");
}

// Through the outdial network: the outdial modem is never told to dial, and the door logs
// off the network.
TEST(NoDialGuard, TheOutdialsDialLineIsNeverSent) {
  AtTheDialStep w("911", "1234", 312, NumberClass::pc_pursuit);
  DoorSetup& d = w.setup();
  d.config.pcp = 1;
  set_text(d.config.in_dial, "555-0000");
  set_text(d.config.pcp_account, "ACCT");
  set_text(d.config.pcp_pass, "SECRET");
  set_text(d.verdicts.pcp_node[0], "C ILCHI/24,ACCT");
  set_text(d.verdicts.pcp_prefix[0], "ATDT9,");
  PcpNetwork& pcp = w.world.add_pcp("555-0000", "ACCT", "SECRET");
  pcp.add_node("ILCHI");
  auto end = w.dial();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::dial_line_on_no_dial_list);
  EXPECT_TRUE(w.world.pcp().node("ILCHI")->phone().dialed().empty()) << w.world.describe();
  EXPECT_EQ(w.world.describe().find("ATDT9,"), std::string::npos) << w.world.describe();
  const std::string log = w.log();
  EXPECT_TRUE(
      log.starts_with("Carrier dropped properly.\r\nDial line not sent: 911-1234 "
                      "matches no-dial entry 911\r\n"))
      << log;
  EXPECT_NE(log.find("DISCONNECTED"), std::string::npos) << "logged off the network: " << log;
}

}  // namespace
}  // namespace rv::test
