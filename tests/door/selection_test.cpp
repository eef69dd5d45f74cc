// The verdict per number, the selection prompt and the caller's choice.
#include <gtest/gtest.h>

#include <string>

#include "door/caller/phone_split.h"
#include "harness/door_harness.h"

namespace rv::test {
namespace {

// Builds bold, then the foreground, then a black background, so colour(31) is
// "\033[1m\033[31m\033[40m". The tests compare the sent text byte for byte, so the order of the
// three sequences matters as much as their values.
std::string colour(int fg) {
  return "\033[1m\033[" + std::to_string(fg) + "m\033[40m";
}

// These texts continue a line that the number's header has opened, hence the leading space.
const std::string kInUse = " is already in use on this system.\n\r\n\r";
const std::string kNeatTrick = " Callback would be a neat trick.\n\r\n\r";
const std::string kNoLd = " is Long Distance and the BBS will not place the call.\n\r\n\r";
const std::string kLdHangup = " is Long Distance & the BBS will hangup after validation.\n\r\n\r";
const std::string kPcpHangup = " is PC Pursuitable & the BBS will hangup after validation.\n\r\n\r";
// Ends in a single line break because the hours line has to follow directly below it.
const std::string kPeak = " is PC Pursuitable but during peak hrs.\n\r";
const std::string kHours =
    "   -= Call back btwn 1815-0645 weekdays or anytime Sat. or Sun. (my time) =-\n\r";

// A remote caller at the selection, with number 1 as the case sets it and number 2 not
// usable, so that each row is seen alone.
struct Selection {
  // The number "555-01" is too short to be usable, so number 2 gets the same refusal in each row
  // and only number 1 varies.
  explicit Selection(bool ansi) {
    h.attach_line();
    DoorSetup& d = h.setup();
    d.caller.baud = 2400;
    d.caller.ansi = ansi;
    d.caller.log_hour = 20;
    d.caller.limit_hour = 1;
    set_text(d.config.log_file, "door.log");
    d.caller.numbers[0] = split_number("(703) 555-0100");
    d.caller.numbers[1] = split_number("555-01");
  }
  // Runs the selection with the caller's keys; returns the exit code if the run ended.
  std::optional<int> choose(const std::string& keys) {
    // The keys are queued before the call because select_number takes its input while it runs, and
    // the test cannot step in until it returns.
    h.line->deliver(keys, 10);
    return h.call([&] { h.door().select_number(); });
  }
  std::string sent() const { return h.line->sent(); }
  DoorHarness h;
};

// Rows are filled by position, with 0 and 1 standing for the bools, so a field added or moved here
// shifts the meaning of every row in rows().
struct Row {
  const char* name;
  bool good;
  NumberClass cls;
  bool taken;
  // Integers rather than bools, because the configuration can hold values other than 0 and 1, and
  // the last three rows test a 2.
  std::int16_t cfg_dupe, ld, pcp;
  bool window;
  // Number 1's texts after its header (colour, text); an empty list means no verdict.
  std::vector<std::pair<int, std::string>> verdict;
  // False for an accepted local number: its verdict text brings its own "<1>" and shows the number
  // without the area code.
  bool header;  // the "<1>  number as typed" header opens the line
  bool may_choose;
};
// GoogleTest finds this by argument type and prints the row's name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name;
}

const std::string kHeader = "<1>  (703) 555-0100";

constexpr NumberClass kPcp = NumberClass::pc_pursuit;
constexpr NumberClass kLongDistance = NumberClass::long_distance;
constexpr NumberClass kToll = NumberClass::home_area_toll;
constexpr NumberClass kLocal = NumberClass::local;

// The rows pin down an order of precedence. An unusable number is refused first, then one in use
// unless dupe is 1, whatever the other switches say. After that the class decides: pcp helps only
// a pc_pursuit number (row7 stays refused), and for such a number pcp at 1 outranks ld at 1, so in
// row12 the peak hours refuse it although ld would have let it through.
std::vector<Row> rows() {
  return {
      {"row1_not_usable", 0, kLocal, 0, 0, 0, 0, 0, {{31, kNeatTrick}}, true, 0},
      {"row2_local_in_use", 1, kLocal, 1, 0, 1, 1, 1, {{31, kInUse}}, true, 0},
      {"row3_local", 1, kLocal, 0, 0, 0, 0, 0, {{37, "<1>  555-0100\n\r\n\r"}}, false, 1},
      {"row3_local_duplicates_allowed",
       1,
       kLocal,
       1,
       1,
       0,
       0,
       0,
       {{37, "<1>  555-0100\n\r\n\r"}},
       false,
       1},
      {"row4_ld_in_use", 1, kLongDistance, 1, 0, 1, 1, 1, {{31, kInUse}}, true, 0},
      {"row4_pcp_in_use", 1, kPcp, 1, 0, 1, 1, 1, {{31, kInUse}}, true, 0},
      {"row5_ld_refused", 1, kLongDistance, 0, 0, 0, 0, 0, {{31, kNoLd}}, true, 0},
      {"row5_toll_refused", 1, kToll, 0, 0, 0, 0, 0, {{31, kNoLd}}, true, 0},
      {"row6_ld_hangup", 1, kLongDistance, 0, 0, 1, 0, 0, {{33, kLdHangup}}, true, 1},
      {"row6_ld_duplicates_allowed", 1, kToll, 1, 1, 1, 0, 0, {{33, kLdHangup}}, true, 1},
      {"row7_ld_refused_pcp_on", 1, kToll, 0, 0, 0, 1, 1, {{31, kNoLd}}, true, 0},
      {"row8_pcp_window", 1, kPcp, 0, 0, 0, 1, 1, {{33, kPcpHangup}}, true, 1},
      {"row9_pcp_peak", 1, kPcp, 0, 0, 0, 1, 0, {{33, kPeak}, {35, kHours + "\n\r"}}, true, 0},
      {"row10_ld_hangup_pcp_on", 1, kLongDistance, 0, 0, 1, 1, 0, {{33, kLdHangup}}, true, 1},
      {"row11_pcp_window_ld_on", 1, kPcp, 0, 0, 1, 1, 1, {{33, kPcpHangup}}, true, 1},
      {"row12_pcp_peak_ld_on", 1, kPcp, 0, 0, 1, 1, 0, {{33, kPeak + kHours}}, true, 0},
      // Policy switches holding neither 0 nor 1: no verdict, and the number stays selectable.
      {"ld_switch_2", 1, kLongDistance, 0, 0, 2, 0, 0, {}, true, 1},
      {"pcp_switch_2", 1, kToll, 0, 0, 0, 2, 0, {}, true, 1},
      {"pcp_number_ld_switch_2", 1, kPcp, 0, 0, 2, 1, 1, {}, true, 1},
  };
}

// Each of the 19 rows runs with and without ANSI, which makes 38 tests.
class VerdictTable : public ::testing::TestWithParam<std::tuple<Row, bool>> {};

TEST_P(VerdictTable, LineColourAndChoice) {
  const auto& [row, ansi] = GetParam();
  Selection s(ansi);
  DoorSetup& d = s.h.setup();
  // Overrides what split_number found, so an unusable number 1 still shows the full text "(703)
  // 555-0100" in its header.
  d.caller.numbers[0].good = row.good;
  d.verdicts.number_class = {row.cls, kLongDistance};
  d.verdicts.taken_by_other = {row.taken, false};
  d.config.dupe = row.cfg_dupe;
  d.config.ld = row.ld;
  d.config.pcp = row.pcp;
  d.verdicts.pcp_window = row.window;

  // Yields nothing for a plain caller, so one expected text serves both modes.
  auto c = [&](int fg) { return ansi ? colour(fg) : std::string(); };
  std::string expected;
  if (row.header) expected += c(37) + kHeader;
  // With an empty verdict list nothing follows the header, not even a line break, so number 2's
  // header comes on the same line: "<1>  (703) 555-0100<2>  555-01".
  for (const auto& [fg, text] : row.verdict) expected += c(fg) + text;
  expected += c(37) + "<2>  555-01" + c(31) + kNeatTrick;
  expected +=
      c(37) + "\r\n\rSelect number for callback? (" + (row.may_choose ? "1, " : "") + "Q to Quit)";

  // Each row presses 1, offered or not: an offered number lets the run go on, a refused one ends
  // it with code 0.
  auto ended = s.choose("1");
  EXPECT_EQ(s.sent(), expected);
  EXPECT_EQ(s.h.door().verdicts().may_choose[0], row.may_choose);
  EXPECT_FALSE(s.h.door().verdicts().may_choose[1]);
  if (row.may_choose) {
    EXPECT_EQ(ended, std::nullopt);
    // The choice is stored from zero, so key 1 gives 0.
    EXPECT_EQ(s.h.door().verdicts().chosen_number, 0);
  } else {
    EXPECT_EQ(ended, 0);
  }
  EXPECT_FALSE(s.h.dir.exists("door.log"));
  if (!ansi) {
    EXPECT_EQ(s.sent().find('\033'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, VerdictTable,
                         ::testing::Combine(::testing::ValuesIn(rows()), ::testing::Bool()),
                         [](const auto& param_info) {
                           // GoogleTest needs unique names of letters, digits and underscores
                           // here, which limits what Row::name may hold.
                           return std::string(std::get<0>(param_info.param).name) +
                                  (std::get<1>(param_info.param) ? "_ansi" : "_plain");
                         });

// Both numbers local and offered.
struct TwoLocal : Selection {
  // Number 1 stays as the base set it; number 2 is replaced by a usable one, since "555-01" could
  // not be offered.
  TwoLocal() : Selection(false) {
    h.setup().caller.numbers[1] = split_number("555-0199");
    h.setup().verdicts.number_class = {kLocal, kLocal};
  }
  static std::string screen_text() {
    return "<1>  555-0100\n\r\n\r<2>  555-0199\n\r\n\r\r\n\rSelect number for callback? (1, 2, Q "
           "to Quit)";
  }
};

TEST(Selection, OtherKeysAreIgnoredWithoutReply) {
  TwoLocal s;
  // The literal is split because "\x7f2" would be read as one hex escape that swallows the 2. Only
  // that final 2 counts as a choice.
  EXPECT_EQ(s.choose("\r3xAz 0\x7f"
                     "2"),
            std::nullopt);
  EXPECT_EQ(s.h.door().verdicts().chosen_number, 1);
  // An exact match, so an echo or an error reply to the ignored keys would fail here.
  EXPECT_EQ(s.sent(), TwoLocal::screen_text());
}

TEST(Selection, QuitEndsWithCodeZeroAndNoLogLine) {
  for (const char* key : {"Q", "q"}) {
    TwoLocal s;
    EXPECT_EQ(s.choose(key), 0) << key;
    EXPECT_EQ(s.sent(), TwoLocal::screen_text());
    EXPECT_FALSE(s.h.dir.exists("door.log"));
    EXPECT_TRUE(s.h.line->dtr());  // the line is not dropped
  }
}

TEST(Selection, NumberNotOfferedEndsLikeQuit) {
  TwoLocal s;
  s.h.setup().verdicts.number_class[1] = kLongDistance;  // number 2 refused
  // Unlike 3, which is ignored, the key of a listed but refused number ends the run.
  EXPECT_EQ(s.choose("2"), 0);
  EXPECT_FALSE(s.h.door().verdicts().may_choose[1]);
  EXPECT_NE(s.sent().find("(1, Q to Quit)"), std::string::npos);
  EXPECT_FALSE(s.h.dir.exists("door.log"));
}

TEST(Selection, NoUsableNumberOffersOnlyQuitAndEveryChoiceEnds) {
  for (const char* key : {"1", "2", "Q", "q"}) {
    Selection s(false);
    s.h.setup().caller.numbers[0].good = false;
    s.h.setup().caller.numbers[1].good = false;
    EXPECT_EQ(s.choose(key), 0) << key;
    EXPECT_EQ(s.sent(), "<1>  (703) 555-0100" + kNeatTrick + "<2>  555-01" + kNeatTrick +
                            "\r\n\rSelect number for callback? (Q to Quit)");
  }
}

TEST(Selection, EscapeOnTheLocalKeyboardEndsThroughTheFarewell) {
  TwoLocal s;
  s.h.keyboard.type("\x1b", 500);
  // end_of is used instead of choose because the reason for the end matters here, not just the
  // exit code.
  auto end = end_of(s.h.door(), [&] { s.h.door().select_number(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::local_esc);
  EXPECT_LT(s.h.clock.now_ms(), 1000);  // at the key, not at a time-out
  // 0 is also what a choice of number 1 would store, so the end reason above is what shows that
  // nobody chose.
  EXPECT_EQ(s.h.door().verdicts().chosen_number, 0);
  EXPECT_EQ(s.sent(), TwoLocal::screen_text() + "\n\rReturning you to the BBS......\n\r");
  EXPECT_TRUE(s.h.line->control_changes().empty()) << "a local caller stays on line";
}

// Before the callback the call is the caller's own, to the BBS: whatever the first
// number's class and the long-distance switch, ESC sends the caller back to the BBS on
// line, and nothing is hung up.
TEST(Selection, EscapeBeforeTheCallbackLeavesTheCallerWithTheBbs) {
  struct Case {
    const char* name;
    std::int16_t ld;
    NumberClass first;
  };
  for (const Case& c :
       {Case{"ld_first_long_distance", 1, kLongDistance}, Case{"ld_first_home_area_toll", 1, kToll},
        Case{"ld_first_outdial", 1, kPcp}, Case{"ld_switch_2", 2, kLongDistance}}) {
    // A fresh world per case keeps the clock and the sent text of one case out of the next.
    TwoLocal s;
    s.h.setup().config.ld = c.ld;
    s.h.setup().verdicts.number_class = {c.first, kLocal};
    s.h.keyboard.type("\x1b", 500);
    auto end = end_of(s.h.door(), [&] { s.h.door().select_number(); });
    ASSERT_TRUE(end) << c.name;
    EXPECT_EQ(end->why, EndReason::local_esc) << c.name;
    EXPECT_TRUE(s.sent().ends_with("\n\rReturning you to the BBS......\n\r")) << c.name;
    // Searches all the text sent, since the check of the ending would miss another farewell placed
    // before it.
    EXPECT_EQ(s.sent().find("phonebill"), std::string::npos) << c.name;
    EXPECT_TRUE(s.h.line->control_changes().empty()) << c.name << ": nothing is hung up";
    EXPECT_LT(s.h.clock.now_ms(), 1000) << c.name;
  }
}

TEST(Selection, LocalCallerChoosesAtTheKeyboard) {
  TwoLocal s;
  // A baud rate of 0 marks a local caller: the keys come from the keyboard and the prompt goes to
  // the screen, with nothing sent on the line. That is why choose, which feeds the line, is not
  // used.
  s.h.setup().caller.baud = 0;
  s.h.keyboard.type("x2");
  EXPECT_EQ(s.h.call([&] { s.h.door().select_number(); }), std::nullopt);
  EXPECT_EQ(s.h.door().verdicts().chosen_number, 1);
  EXPECT_EQ(s.sent(), "");
  EXPECT_NE(s.h.screen.text(1, 1, 80, 25).find("Select number for callback? (1, 2, Q to Quit)"),
            std::string::npos);
}

}  // namespace
}  // namespace rv::test
