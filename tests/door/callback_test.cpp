// The callback sequence up to the dial, against scripted modem answers: the announcement,
// the disconnect check, the modem lines in order and the dial line of each class. Whole
// callbacks that connect run against the emulated modem world (callback_run_test).
#include <gtest/gtest.h>

#include "door/caller/phone_split.h"
#include "harness/door_harness.h"
#include "support/answer_script.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

// This fixture plays a remote caller with a valid number and a four-letter password, whose modem
// is the script that answers the door's lines. The constructor sets up a local call that gets as
// far as the dial. A test changes setup() or the modem's flags first, calls run() once, then
// compares the line journal, the modem's lines, the log and the virtual clock.
struct Callback : RemoteCaller {
  Callback() {
    line->set_peer(&modem);
    modem.online = true;  // the caller is on line until the hang-up
    DoorConfig& c = setup().config;
    set_text(c.init_string, "ATZ");
    set_text(c.off_string, "ATH1");
    set_text(c.hang_string, "ATH0");
    set_text(c.dial_string, "ATDT");
    // Two NULs fill the array behind the four letters, and the announcement shows just KWQZ
    // between its brackets.
    setup().password = {'K', 'W', 'Q', 'Z', '\0', '\0'};
    setup().caller.numbers[0] = split_number("404-555-1234");
    setup().verdicts.number_class = {NumberClass::local, NumberClass::local};
    setup().verdicts.may_choose = {true, false};
  }
  // The result says why the run ended, so tests assert that it holds a value before they read the
  // reason.
  std::optional<RunEnd> run() {
    return end_of([&] { door().callback(); });
  }
  AnswerScript modem;
};

TEST(Callback, AnnouncesDropsPreparesWaitsAndDialsInOrder) {
  Callback b;
  auto end = b.run();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::no_carrier_on_callback);
  const std::string announcement =
      "\r\n\r\nBeginning Callback Sequence....\r\n\r\n"
      "Calling 555-1234\r\n"
      "\r\nIf everything works correctly, the BBS will call \n\r"
      "your computer back in approximately 30 seconds\n\r"
      "at the number above.\n\r"
      "\r\nPlease have the password ready. <KWQZ>\n\r"
      "\r\n";
  // Each line goes out right after what came before it is dropped; each answer comes 100 ms
  // after its line, then the 250 ms purge of the line reader.
  EXPECT_EQ(b.line->journal(true), "0 send " + announcement +
                                       "\n0 dtr off rts off\n3000 dtr on rts on\n"
                                       "6250 purge\n"
                                       "6250 discard\n6250 send ATZ\r\n\n6600 purge\n"
                                       "6600 discard\n6600 send ATH1\r\n\n6950 purge\n"
                                       "41950 discard\n41950 send ATH0\r\n\n42300 purge\n"
                                       "45300 discard\n45300 send ATDT555-1234\r\n\n"
                                       "45650 purge\n");
  EXPECT_EQ(b.log(), "Carrier dropped properly.\r\nNo carrier present on callback.\r\n\r\n");
}

struct DialCase {
  const char* name;
  NumberClass klass;
  std::int16_t ld;
  const char* ld_string;
  // An empty string here stands for no dial at all, not for an empty line sent to the modem.
  const char* expected;  // the dial line, or "" for none
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const DialCase& c, std::ostream* os) {
  *os << c.name;
}

class DialLine : public ::testing::TestWithParam<DialCase> {};

TEST_P(DialLine, FollowsTheNumbersClassAndPrefix) {
  const DialCase& c = GetParam();
  Callback b;
  // Only the first entry changes, because the fixture's number is also stored at index 0.
  b.setup().verdicts.number_class[0] = c.klass;
  b.setup().config.ld = c.ld;
  set_text(b.setup().config.ld_string, c.ld_string);
  b.run();
  // These three lines are expected even when the class forbids the call: the door prepares the
  // modem first and leaves out just the dial.
  std::vector<std::string> expected = {"ATZ", "ATH1", "ATH0"};
  if (*c.expected) expected.push_back(c.expected);
  EXPECT_EQ(b.modem.lines(), expected);
}

// A local number is dialled bare and ignores ld_string. A home-area toll call adds "1-", another
// area "1-404-", and for both a non-empty ld_string replaces dial_string. With ld at 0 the
// long-distance number is not dialled.
INSTANTIATE_TEST_SUITE_P(
    Classes, DialLine,
    ::testing::Values(
        DialCase{"Local", NumberClass::local, 0, "", "ATDT555-1234"},
        DialCase{"LocalIgnoresLdString", NumberClass::local, 1, "ATX4DT", "ATDT555-1234"},
        DialCase{"HomeAreaToll", NumberClass::home_area_toll, 1, "", "ATDT1-555-1234"},
        DialCase{"HomeAreaTollLdString", NumberClass::home_area_toll, 1, "ATX4DT",
                 "ATX4DT1-555-1234"},
        DialCase{"OtherArea", NumberClass::long_distance, 1, "", "ATDT1-404-555-1234"},
        DialCase{"OtherAreaLdString", NumberClass::long_distance, 1, "ATDP", "ATDP1-404-555-1234"},
        DialCase{"LongDistanceNotAllowed", NumberClass::long_distance, 0, "", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The special line needs a speed of exactly 2400 and a text that neither is empty nor starts with
// a newline. 2400 + 65536 = 67936 has 2400 in its low 16 bits, so a comparison cut to 16 bits
// would wrongly send it.
TEST(Callback, SpecialLineOnlyAt2400WithAText) {
  struct Case {
    std::uint32_t baud;
    std::string special;
    bool sent;
  };
  for (const Case& c :
       {Case{2400, "AT&M0", true}, Case{2400, "", false}, Case{2400, "\nAT&M0", false},
        Case{1200, "AT&M0", false}, Case{9600, "AT&M0", false},
        Case{2400 + 65536, "AT&M0", false}}) {  // 2400 only in its low word
    Callback b;
    b.setup().caller.baud = c.baud;
    set_text(b.setup().config.special_string, c.special);
    b.run();
    std::vector<std::string> expected = {"ATZ", "ATH1", "ATH0", "ATDT555-1234"};
    // The special line belongs right after ATZ and before ATH1.
    if (c.sent) expected.insert(expected.begin() + 1, c.special);
    EXPECT_EQ(b.modem.lines(), expected) << c.baud << " " << c.special;
  }
}

// An empty init or off string does not skip its step: the modem still receives a bare line end,
// recorded as an empty line.
TEST(Callback, EmptyModemStringsStillSendTheirLineEnds) {
  Callback b;
  set_text(b.setup().config.init_string, "");
  set_text(b.setup().config.off_string, "");
  b.run();
  EXPECT_EQ(b.modem.lines(), (std::vector<std::string>{"", "", "ATH0", "ATDT555-1234"}));
}

const std::string kWarning = "\n\r\a\aERROR disconnecting, please hang up your modem!\n\r";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches would count too.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Callback, CallerWhoStaysOnGetsFourWarningsTwoSecondsApart) {
  Callback b;
  b.modem.drops_with_dtr = false;
  // With both flags set, neither the DTR drop nor ATH0 clears the carrier, which forces the door
  // into its warnings.
  b.modem.hang_up_fails = true;
  auto end = b.run();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::could_not_disconnect);
  EXPECT_EQ(count(b.line->sent(), kWarning), 4u);
  EXPECT_TRUE(b.line->sent().ends_with(kWarning));
  // DTR 3 s, escape 3 s, ATH0 and its answer, 3 s, 3 s: the warnings from 12.35 s.
  std::vector<std::int64_t> at;
  for (const auto& a : b.line->actions())
    if (a.bytes == kWarning) at.push_back(a.at_ms);
  EXPECT_EQ(at, (std::vector<std::int64_t>{12350, 14350, 16350, 18350}));
  // The 2 s wait follows the last warning as well: 18350 + 2000 = 20350.
  EXPECT_EQ(b.clock.now_ms(), 20350);
  EXPECT_EQ(b.log(), "Could not disconnect user.\r\n");
  EXPECT_EQ(b.modem.lines(), (std::vector<std::string>{"+++", "ATH0"})) << "no dial";
}

TEST(Callback, CarrierGoneAfterTheSecondWarningGoesOnWithoutALogLine) {
  Callback b;
  b.modem.drops_with_dtr = false;
  b.modem.hang_up_fails = true;
  // 15000 lies between the second warning at 14350 and the third at 16350, so exactly two go out.
  b.clock.schedule_at(15000, [&] {  // the caller hangs up: the modem is back in command mode
    b.line->set_carrier_at(false);
    b.modem.online = false;
  });
  auto end = b.run();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::no_carrier_on_callback);
  EXPECT_EQ(count(b.line->sent(), kWarning), 2u);
  // The "Carrier dropped properly." line of the normal sequence is absent here, although the
  // callback goes on to the dial.
  EXPECT_EQ(b.log(), "No carrier present on callback.\r\n\r\n");
  EXPECT_EQ(b.modem.lines(),
            (std::vector<std::string>{"+++", "ATH0", "ATZ", "ATH1", "ATH0", "ATDT555-1234"}));
}

TEST(Callback, CallerHangingUpDuringTheAnnouncementEndsTheRun) {
  Callback b;
  // The carrier is down before the run starts, so sending stops after the first byte of the
  // announcement.
  b.line->set_carrier_at(false);
  auto end = b.run();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::carrier_lost_sending);
  EXPECT_EQ(b.line->sent(), "\r");
  EXPECT_EQ(b.log(), "Carrier dropped during transmit cycle.\r\n");
}

TEST(Callback, LocalCallerStillWaitsAndEndsWithoutCarrier) {
  Callback b;
  // A speed of 0 marks a local caller: nothing goes out on the line, yet the waits stay.
  b.setup().caller.baud = 0;
  auto end = b.run();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::no_carrier_on_callback);
  EXPECT_EQ(b.line->sent(), "");
  EXPECT_TRUE(b.modem.lines().empty());
  // The terms are the hang-up, the purge, the long wait and the pause before the dial, 44250 ms in
  // all. That is the remote run's 45650 less four exchanges of 350 ms.
  EXPECT_EQ(b.clock.now_ms(), 6000 + 250 + 35000 + 3000);
}

}  // namespace
}  // namespace rv::test
