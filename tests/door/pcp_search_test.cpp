// Looking the caller's numbers up in PCP.DAT, and the off-peak window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "door/caller/offpeak_window.h"
#include "harness/door_harness.h"
#include "support/case_name.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

// A Tuesday evening, inside the window.
std::tm tuesday(int hour, int minute) {
  // Zeroing leaves the date fields empty, so the weekday has to be set by hand. tm_wday counts
  // from 0 for Sunday, which makes 2 a Tuesday.
  std::tm t{};
  t.tm_wday = 2;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

// Sets up a run in which a test needs to give only the list and the numbers: there is an account,
// the start time lies inside the off-peak window, and both numbers begin as long distance, a class
// the search can turn into pc_pursuit. A test that needs another class, hour or account overwrites
// it before search(), which works from what the setup holds by then.
struct PcpFixture {
  explicit PcpFixture(const std::string& list) {
    h.dir.write("PCP.DAT", list);
    set_text(h.setup().config.pcp_account, "ACCT123");
    h.setup().start_time = tuesday(20, 0);
    h.setup().verdicts.number_class = {NumberClass::long_distance, NumberClass::long_distance};
  }
  // Gives number n its area code and exchange and marks it good. A test that calls this for number
  // 0 alone leaves number 1 as the harness made it.
  void number(std::size_t n, const char* area, const char* exchange) {
    set_text(h.setup().caller.numbers[n].area_code, area);
    set_text(h.setup().caller.numbers[n].prefix, exchange);
    h.setup().caller.numbers[n].good = true;
  }
  // The nullopt checked here means the search came back without ending the run, so each test that
  // uses it also proves that a miss, a cut name or an unreadable list does not stop the door.
  void search() {
    EXPECT_EQ(h.call([&] { h.door().pcp_search(); }), std::nullopt);
  }
  std::string node(std::size_t n) const { return h.door().verdicts().pcp_node[n].data(); }
  std::string prefix(std::size_t n) const { return h.door().verdicts().pcp_prefix[n].data(); }
  DoorHarness h;
};

// Two groups, each opened by a node line, with keywords in both letter cases. The first line
// counts as a node line too, because it contains "node", but no area-code line comes before "node
// casfa" replaces it, so no number can land in that group.
const char* kList =
    "; PC Pursuit nodes\r\n"
    "node casfa\r\n"
    "prefix 9,\r\n"
    "415 555 556 557\r\n"
    "408 222\r\n"
    "NODE NYNYC\r\n"
    "PREFIX 8\r\n"
    "212 333 444\r\n";

// 556 is the second exchange on the 415 line, so the whole line has to be looked through. The node
// string is "C ", the name in capitals, "/24," and the account: "casfa" becomes "C
// CASFA/24,ACCT123". The prefix is "ATDT" followed by the word from the prefix line, comma
// included.
TEST(PcpSearch, FoundNumbersGetTheirGroupsNodeAndPrefix) {
  PcpFixture f(kList);
  f.number(0, "415", "556");
  f.number(1, "212", "444");
  f.search();
  EXPECT_EQ(f.node(0), "C CASFA/24,ACCT123");
  EXPECT_EQ(f.prefix(0), "ATDT9,");
  EXPECT_EQ(f.node(1), "C NYNYC/24,ACCT123");
  EXPECT_EQ(f.prefix(1), "ATDT8");
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::pc_pursuit);
  EXPECT_EQ(f.h.door().verdicts().number_class[1], NumberClass::pc_pursuit);
  EXPECT_TRUE(f.h.door().verdicts().pcp_window);
}

// The list is read once for both numbers: one open, no going back to its start, and the
// second number is found after the first.
TEST(PcpSearch, TheListIsReadOnceForBothNumbers) {
  PcpFixture f(kList);
  FaultyFileOps ops;
  f.h.setup().files = &ops;
  f.number(0, "415", "556");
  f.number(1, "212", "444");
  f.search();
  EXPECT_EQ(ops.calls(FileCall::open), 1);
  EXPECT_EQ(ops.calls(FileCall::seek), 0);
  EXPECT_EQ(ops.open_descriptors(), 0);
  EXPECT_EQ(f.node(0), "C CASFA/24,ACCT123");
  EXPECT_EQ(f.node(1), "C NYNYC/24,ACCT123");
  EXPECT_EQ(f.prefix(1), "ATDT8");
  EXPECT_EQ(f.h.door().verdicts().number_class[1], NumberClass::pc_pursuit);
}

// A node list that is there but cannot be read, or not to its end, takes the safe side: no
// number goes through PC Pursuit this run (not even one found before the failure), and the
// local screen and the log say why. A FIFO is not waited on.
TEST(PcpSearch, AListThatCannotBeReadGivesNoPcPursuitAndSaysSo) {
  // Each setup runs after the fixture has written a good list, so it either replaces that file or
  // makes a file call fail. The reason is the text expected on both the screen and in the log.
  struct Case {
    const char* name;
    std::function<void(PcpFixture&, FaultyFileOps&)> setup;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder of that name",
       [](PcpFixture& f, FaultyFileOps&) {
         // The list written by the fixture has to go first, as a directory cannot be created where
         // a regular file already has the name.
         std::filesystem::remove(f.h.dir / "PCP.DAT");
         std::filesystem::create_directory(f.h.dir / "PCP.DAT");
       },
       "Is a directory"},
      {"a FIFO nobody writes to",
       [](PcpFixture& f, FaultyFileOps&) {
         std::filesystem::remove(f.h.dir / "PCP.DAT");
         ASSERT_EQ(::mkfifo((f.h.dir / "PCP.DAT").c_str(), 0600), 0);
       },
       "Is a FIFO, not a regular file"},
      {"no permission",
       [](PcpFixture&, FaultyFileOps& ops) { ops.fail(FileCall::open, 1, EACCES); },
       "Permission denied"},
      {"an I/O error after the first number was found",
       [](PcpFixture& f, FaultyFileOps& ops) {
         // The first block holds the first group; the second read fails.
         std::string list = kList;
         // The filler pushes the second group out of the first block, so 415 556 has already been
         // matched when the read that should bring 212 444 fails. It is made of semicolons so that
         // it adds no keyword and no area code.
         list.insert(list.find("NODE NYNYC"), std::string(70000, ';') + "\r\n");
         f.h.dir.write("PCP.DAT", list);
         ops.fail(FileCall::read, 2, EIO);
       },
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcpFixture f(kList);
    set_text(f.h.setup().config.log_file, "CB.LOG");
    FaultyFileOps ops;
    f.h.setup().files = &ops;
    c.setup(f, ops);
    f.number(0, "415", "556");
    f.number(1, "212", "444");
    // Two different classes, so that a search which put both numbers back to one fixed class would
    // be noticed.
    f.h.setup().verdicts.number_class = {NumberClass::long_distance, NumberClass::home_area_toll};
    f.search();
    EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::long_distance);
    EXPECT_EQ(f.h.door().verdicts().number_class[1], NumberClass::home_area_toll);
    // The start time is still Tuesday 20:00, so the window is shut here because of the failed read
    // and not because of the hour.
    EXPECT_FALSE(f.h.door().verdicts().pcp_window);
    const std::string said = std::string("PCP.DAT cannot be read: ") + c.reason;
    std::string screen;
    // The rows are joined with nothing between them, so a message that wraps at the right edge is
    // still found in one piece.
    for (int y = 1; y <= Screen::kRows; ++y) screen += f.h.screen.row_text(y);
    EXPECT_NE(screen.find(said + ", no PC Pursuit callbacks."), std::string::npos) << screen;
    // The whole log is compared: the failure gives one line for the run, not one for each number.
    EXPECT_EQ(f.h.dir.read("CB.LOG"), "No PC Pursuit callbacks: " + said + "\r\n");
  }
}

TEST(PcpSearch, NumberNotFoundKeepsItsClassAndTheLastGroupOfTheFile) {
  PcpFixture f(kList);
  f.number(0, "415", "999");
  f.number(1, "212", "333");
  f.h.setup().verdicts.number_class = {NumberClass::home_area_toll, NumberClass::long_distance};
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::home_area_toll);
  // 415 belongs to the CASFA group, yet the node left behind is that of the last group read. A
  // filled node string therefore does not mean the number was found; the class has to be asked.
  EXPECT_EQ(f.node(0), "C NYNYC/24,ACCT123");
  EXPECT_EQ(f.h.door().verdicts().number_class[1], NumberClass::pc_pursuit);
}

// The list holds a line with exchange 555, so only the empty area code keeps these numbers from
// matching. With neither found, the window stays shut even at an off-peak hour.
TEST(PcpSearch, NumberWithoutAreaCodeIsNeverFound) {
  PcpFixture f("node X\n555 555\n");
  f.number(0, "", "555");
  f.number(1, "", "555");
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::long_distance);
  EXPECT_EQ(f.h.door().verdicts().number_class[1], NumberClass::long_distance);
  EXPECT_FALSE(f.h.door().verdicts().pcp_window);
}

TEST(PcpSearch, LocalNumberStaysLocalButIsStillFound) {
  PcpFixture f(kList);
  f.number(0, "415", "555");
  // Number 1 is blank and cannot match, so the open window below can only come from the local
  // number.
  f.number(1, "", "");
  f.h.setup().verdicts.number_class = {NumberClass::local, NumberClass::long_distance};
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::local);
  EXPECT_TRUE(f.h.door().verdicts().pcp_window);
}

TEST(PcpSearch, WindowIsSetByAFoundNumberEvenWhenTheLastIsNotFound) {
  PcpFixture f(kList);
  f.number(0, "415", "555");
  f.number(1, "999", "555");
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::pc_pursuit);
  EXPECT_TRUE(f.h.door().verdicts().pcp_window);  // set when number 1 was found
}

TEST(PcpSearch, KeywordsInAnyCaseAndAnywhereInTheLine) {
  // A comment that mentions a node is a node line; its name is the word after the first
  // space.
  PcpFixture f(
      "Node sfo\n"
      "7 is the Prefix\n"
      "415 555\n"
      "this node is down\n"
      "408 222\n");
  f.number(0, "415", "555");
  f.number(1, "408", "222");
  f.search();
  EXPECT_EQ(f.node(0), "C SFO/24,ACCT123");
  // The keyword may stand at the end of the line, but the value is still the word after the first
  // space: "7 is the Prefix" gives "is", in capitals.
  EXPECT_EQ(f.prefix(0), "ATDTIS");  // not an area-code line, digit or not
  EXPECT_EQ(f.node(1), "C NODE/24,ACCT123");
  EXPECT_EQ(f.prefix(1), "ATDT");  // a node line resets the prefix
}

// The first space ends the keyword and the second ends the name at once, so nothing stands between
// "C " and "/24,".
TEST(PcpSearch, TwoSpacesAfterTheKeywordGiveAnEmptyNodeName) {
  PcpFixture f("NODE  CASFA\n415 555\n");
  f.number(0, "415", "555");
  f.search();
  EXPECT_EQ(f.node(0), "C /24,ACCT123");
}

TEST(PcpSearch, NodeNameRunsToTheLineEnd) {
  PcpFixture f("NODE CASFA\nPREFIX 9\n415 555\n");
  f.number(0, "415", "555");
  f.search();
  EXPECT_EQ(f.node(0), "C CASFA/24,ACCT123");
  EXPECT_EQ(f.prefix(0), "ATDT9");
}

TEST(PcpSearch, ExchangeIsSearchedInTheWholeLine) {
  // The exchange 415 occurs in the area code itself, so every line of 415 reaches it;
  // and an exchange is found inside longer digit runs too.
  PcpFixture f("NODE A\n415 100 200\nNODE B\n212 45556\n");
  f.number(0, "415", "415");
  f.number(1, "212", "555");
  f.search();
  EXPECT_EQ(f.node(0), "C A/24,ACCT123");
  // 45556 contains 555 from its second digit on, which is enough for a match.
  EXPECT_EQ(f.node(1), "C B/24,ACCT123");
}

// 4155 and 415555 both begin with 415 but are different first words, so number 0 is not found. 041
// matches with its leading zero in place.
TEST(PcpSearch, AreaCodeIsComparedAsTheLinesFirstWordExactly) {
  PcpFixture f("NODE A\n4155 555\n041 555\n415555\n");
  f.number(0, "415", "555");
  f.number(1, "041", "555");
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::long_distance);
  EXPECT_EQ(f.h.door().verdicts().number_class[1], NumberClass::pc_pursuit);
}

// A match fixes the node and prefix for that number. Without one, the later groups would go on
// replacing them up to the end of the file.
TEST(PcpSearch, NodeLinesAfterTheMatchDoNotChangeTheNode) {
  PcpFixture f("NODE FIRST\nPREFIX 1\n415 555\nNODE SECOND\nPREFIX 2\n");
  f.number(0, "415", "555");
  f.search();
  EXPECT_EQ(f.node(0), "C FIRST/24,ACCT123");
  EXPECT_EQ(f.prefix(0), "ATDT1");
}

// The 415 line would match if a line end followed it, so a list needs one after its last entry.
TEST(PcpSearch, LastLineWithoutLineEndIsNotUsed) {
  PcpFixture f("NODE A\n415 555");
  f.number(0, "415", "555");
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::long_distance);
}

// "NODE A" and 73 fillers make 6 + 73 = 79 characters, so the next piece starts exactly at "415
// 555" and is read as a line under that node.
TEST(PcpSearch, LongLinesAreReadInPiecesOf79) {
  // The node line's 79th character ends its first piece; the rest of the line is a piece
  // of its own, here an area-code line.
  PcpFixture f("NODE A" + std::string(73, 'x') + "415 555\n");
  f.number(0, "415", "555");
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::pc_pursuit);
}

TEST(PcpSearch, TooLongNodeAccountAndPrefixAreCutToTheirBuffers) {
  PcpFixture f("NODE " + std::string(60, 'N') + "\nPREFIX " + std::string(30, '7') + "\n415 555\n");
  set_text(f.h.setup().config.pcp_account, "ACCOUNT123456");
  f.number(0, "415", "555");
  f.search();
  // The result stops at 2 + 27 = 29 characters, so "/24," and the account are lost altogether. The
  // prefix below stops at 4 + 5 = 9.
  EXPECT_EQ(f.node(0), "C " + std::string(27, 'N'));
  EXPECT_EQ(f.prefix(0), "ATDT77777");

  PcpFixture g("NODE SHORTNAME\n415 555\n");
  set_text(g.h.setup().config.pcp_account, "ACCOUNT123456");
  g.number(0, "415", "555");
  g.search();
  EXPECT_EQ(g.node(0), "C SHORTNAME/24,ACCOUNT123456");  // 28 characters fit whole
}

// Class and window are separate answers: the number is in the list and becomes pc_pursuit, while
// noon on a Tuesday keeps the window shut.
TEST(PcpSearch, PeakHoursFoundNumberClosesTheWindow) {
  PcpFixture f(kList);
  f.h.setup().start_time = tuesday(12, 0);
  f.number(0, "415", "555");
  f.search();
  EXPECT_EQ(f.h.door().verdicts().number_class[0], NumberClass::pc_pursuit);
  EXPECT_FALSE(f.h.door().verdicts().pcp_window);
}

TEST(PcpSearch, MissingListMarksNothingAndTellsTheSysopOnce) {
  // The plain harness is used because PcpFixture would write a PCP.DAT.
  DoorHarness h;
  set_text(h.setup().caller.numbers[0].area_code, "415");
  set_text(h.setup().caller.numbers[0].prefix, "555");
  h.setup().verdicts.number_class = {NumberClass::home_area_toll, NumberClass::long_distance};
  // Set beforehand to show that the search clears the window itself when there is no list.
  h.setup().verdicts.pcp_window = true;
  EXPECT_EQ(h.call([&] { h.door().pcp_search(); }), std::nullopt);
  EXPECT_EQ(h.door().verdicts().number_class[0], NumberClass::home_area_toll);
  EXPECT_EQ(h.door().verdicts().number_class[1], NumberClass::long_distance);
  EXPECT_FALSE(h.door().verdicts().pcp_window);
  std::string all = h.screen.text(1, 1, 80, 25);
  std::size_t at = all.find("PCP.DAT file not found");
  // This has to stop the test: with npos, at + 1 would wrap to 0 and the next search would start
  // from the top of the screen.
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(all.find("PCP.DAT", at + 1), std::string::npos);
  // The message is for the local screen; the caller's line gets no byte of it.
  EXPECT_EQ(h.line->sent(), "");
}

// A start time and whether the window is open then. wday follows tm_wday: 0 is Sunday and 6 is
// Saturday.
struct WindowCase {
  int wday, hour, minute;
  bool open;
};
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << "day" << c.wday << "_" << c.hour << "h" << c.minute;
}

class OffPeakWindow : public ::testing::TestWithParam<WindowCase> {};

// The cases pin the edges to the minute: on a weekday the window is still open at 6:45, shut at
// 6:46 and at 18:14, and open again at 18:15. On Saturday and Sunday it is open at noon as well,
// and Sunday 6:46 shows that the morning edge does not apply there.
TEST_P(OffPeakWindow, FromTheStartTime) {
  const auto& c = GetParam();
  std::tm t{};
  t.tm_wday = c.wday;
  t.tm_hour = c.hour;
  t.tm_min = c.minute;
  EXPECT_EQ(in_offpeak_window(t), c.open) << c.wday << " " << c.hour << ":" << c.minute;
}

// clang-format off: one case a row
INSTANTIATE_TEST_SUITE_P(
    Edges, OffPeakWindow,
    ::testing::Values(WindowCase{.wday = 1, .hour = 6, .minute = 45, .open = true},
                      WindowCase{.wday = 1, .hour = 6, .minute = 46, .open = false},
                      WindowCase{.wday = 3, .hour = 7, .minute = 0, .open = false},
                      WindowCase{.wday = 5, .hour = 17, .minute = 59, .open = false},
                      WindowCase{.wday = 5, .hour = 18, .minute = 14, .open = false},
                      WindowCase{.wday = 5, .hour = 18, .minute = 15, .open = true},
                      WindowCase{.wday = 2, .hour = 23, .minute = 0, .open = true},
                      WindowCase{.wday = 4, .hour = 0, .minute = 0, .open = true},
                      WindowCase{.wday = 6, .hour = 12, .minute = 0, .open = true},
                      WindowCase{.wday = 0, .hour = 12, .minute = 0, .open = true},
                      WindowCase{.wday = 0, .hour = 6, .minute = 46, .open = true}),
    [](const auto& param_info) {
      // GoogleTest allows only letters, digits and underscores in these names and wants each one
      // unique, so a case reads like "day1_6h45", with the minute telling neighbours such as 6:45
      // and 6:46 apart.
      const WindowCase& c = param_info.param;
      return "day" + std::to_string(c.wday) + "_" + std::to_string(c.hour) + "h" +
             std::to_string(c.minute);
    });
// clang-format on

}  // namespace
}  // namespace rv::test
