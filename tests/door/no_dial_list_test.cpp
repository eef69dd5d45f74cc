// The numbers the door never dials: the built-in list against typed numbers, NODIAL.LST
// replacing it, and the red verdict row.
#include "door/caller/no_dial_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "door/caller/phone_split.h"
#include "harness/door_harness.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

// A caller whose number 1 is `typed` and whose number 2 is `second` (by default not
// usable), split as the door splits the drop file's numbers, then judged against the
// node's no-dial list.
struct Judged : RemoteCaller {
  explicit Judged(const std::string& typed, const std::string* nodial_lst = nullptr,
                  const std::string& second = "555-01", bool ansi = false,
                  std::array<NumberClass, 2> classes = {}) {
    if (nodial_lst) dir.write("nodial.lst", *nodial_lst);
    setup().caller.numbers[0] = split_number(typed);
    setup().caller.numbers[1] = split_number(second);
    setup().caller.ansi = ansi;
    setup().verdicts.number_class = classes;
    door().no_dial_check();
  }
  std::string entry() const { return std::string(text_of(door().verdicts().no_dial[0])); }
};

struct Case {
  const char* typed;
  const char* entry;  // the entry that denies it; empty when it is allowed
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.typed;
}

class BuiltInList : public ::testing::TestWithParam<Case> {};

TEST_P(BuiltInList, DeniesTheCodesAndNothingThatMerelyContainsThem) {
  const Case& c = GetParam();
  Judged j(c.typed);
  EXPECT_EQ(j.entry(), c.entry);
  if (*c.entry) {
    EXPECT_EQ(j.log(), std::string("Will not call ") + c.typed + ": matches no-dial entry " +
                           c.entry + "\r\n");
  } else {
    EXPECT_EQ(j.log(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Typed, BuiltInList,
                         ::testing::Values(Case{"911-1234", "911"}, Case{"212-911-1234", "911"},
                                           Case{"411-5555", "411"}, Case{"1-900-555-1234", "1900"},
                                           Case{"900-555-1234", "1900"}, Case{"976-1234", "976"},
                                           Case{"212-976-1234", "976"}, Case{"555-1212", "5551212"},
                                           Case{"1-212-555-1212", "5551212"},
                                           Case{"(1) 976 555 1234", "1976"}, Case{"055-0012", "0"},
                                           Case{"212-011-4420", "011"},
                                           // allowed: they merely hold a code's digits
                                           Case{"291-1234", ""}, Case{"591-9110", ""},
                                           Case{"212-555-0911", ""}, Case{"415-555-1234", ""},
                                           Case{"703-555-0100", ""}, Case{"212-555-1213", ""}),
                         [](const auto& param_info) {
                           std::string name;
                           for (const char* p = param_info.param.typed; *p; ++p)
                             if (*p >= '0' && *p <= '9') name += *p;
                           return name + (*param_info.param.entry ? "_denied" : "_allowed");
                         });

// Numbers splitting already refuses stay as they were: not usable, nothing logged, and the
// verdict is the old one.
TEST(NoDialCheck, NumbersThatAreNotUsableStayAsToday) {
  for (const char* typed : {"911", "911-12", "0", ""}) {
    Judged j(typed);
    EXPECT_EQ(j.entry(), "") << typed;
    EXPECT_EQ(j.log(), "") << typed;
    j.line->deliver("Q", 10);
    j.call([&] { j.door().select_number(); });
    EXPECT_TRUE(j.line->sent().starts_with(std::string("<1>  ") + typed +
                                           " Callback would be a neat trick.\n\r\n\r"))
        << j.line->sent();
  }
}

// The check sees the number whole, as the caller wrote it: an international access code
// in front denies it; a number too long to dial is judged by all its digits, not by the
// last ten (which here would be 1-911-555-1234), and is logged as too long.
TEST(NoDialCheck, SeesTheWholeNumber) {
  struct Whole {
    const char* typed;
    const char* entry;
    const char* log;
  };
  for (const Whole& c :
       {Whole{"011-44-2079460958", "011",
              "Will not call 011-44-2079460958: matches no-dial entry 011\r\n"},
        Whole{"44-911-555-1234", "",
              "Will not call 44-911-555-1234: 12 digits, more than the BBS dials (10, or 11 "
              "beginning with 1)\r\n"},
        Whole{"1-415-555-1234", "", ""}}) {
    Judged j(c.typed);
    EXPECT_EQ(j.entry(), c.entry) << c.typed;
    EXPECT_EQ(j.log(), c.log) << c.typed;
  }
}

// A caller's text that holds control bytes is logged with them made visible.
TEST(NoDialCheck, TheTypedNumberIsLoggedWithControlBytesVisible) {
  Judged j("911-\x1b[J1234");
  EXPECT_EQ(j.entry(), "911");
  EXPECT_EQ(j.log(), "Will not call 911-\\e[J1234: matches no-dial entry 911\r\n");
}

TEST(NoDialFile, ItsEntriesReplaceTheBuiltInList) {
  const std::string file = "976\n";
  EXPECT_EQ(Judged("911-1234", &file).entry(), "");
  EXPECT_EQ(Judged("1-900-555-1234", &file).entry(), "");
  EXPECT_EQ(Judged("555-1212", &file).entry(), "");
  EXPECT_EQ(Judged("976-1234", &file).entry(), "976");
  EXPECT_EQ(Judged("212-976-1234", &file).entry(), "976");
}

TEST(NoDialFile, AnEmptyFileDeniesNothing) {
  for (const std::string file : {"", "\r\n\r\n", "; nothing is refused here\r\n"}) {
    EXPECT_EQ(Judged("911-1234", &file).entry(), "");
    EXPECT_EQ(Judged("1-900-555-1234", &file).entry(), "");
    EXPECT_TRUE(NoDialList::parse(file).entries().empty());
  }
}

std::vector<std::string> entries_of(const NoDialList& list) {
  std::vector<std::string> out;
  for (const auto& e : list.entries()) out.emplace_back(text_of(e));
  return out;
}

TEST(NoDialFile, CommentsBlankLinesSpacesDashesAndLineEnds) {
  NoDialList list = NoDialList::parse(
      "; Numbers our BBS never calls\r\n"
      "\r\n"
      "  911   ; emergency\r\n"
      "\t1-900\n"
      "555 1212\r\n"
      "   \r\n"
      ";976\r\n"
      "411");  // the last line counts without a line end
  EXPECT_EQ(entries_of(list), (std::vector<std::string>{"911", "1900", "5551212", "411"}));
  EXPECT_TRUE(list.notes().empty());
}

TEST(NoDialFile, LinesThatAreNotEntriesAreReportedNotGuessedAt) {
  NoDialList list =
      NoDialList::parse("911\r\n9x1\r\nnine one one\r\n" + std::string(40, '9') + "\r\n" +
                        std::string(500, ' ') + "976 " + std::string(3000, ' ') + "\r\n");
  EXPECT_EQ(entries_of(list), (std::vector<std::string>{"911", "976"}));
  EXPECT_EQ(list.notes(),
            (std::vector<std::string>{
                "NODIAL.LST line 2 ignored: an entry holds digits only (and spaces or dashes)",
                "NODIAL.LST line 3 ignored: an entry holds digits only (and spaces or dashes)",
                "NODIAL.LST line 4 ignored: longer than 15 digits"}));
  // The notes of a file full of mistakes stay few.
  std::string bad;
  for (int i = 0; i < 100; ++i) bad += "x\n";
  NoDialList many = NoDialList::parse(bad);
  EXPECT_EQ(many.notes().size(), NoDialList::kMaxNotes + 1);
  EXPECT_EQ(many.notes().back(), "NODIAL.LST: 95 more lines ignored");
}

TEST(NoDialFile, ACtrlZEndsTheFileAndTheListIsBounded) {
  EXPECT_EQ(entries_of(NoDialList::parse("911\r\n\x1a"
                                         "976\r\n")),
            std::vector<std::string>{"911"});
  std::string big;
  for (std::size_t i = 0; i < NoDialList::kMaxEntries + 10; ++i) big += "9\n";
  NoDialList list = NoDialList::parse(big);
  EXPECT_EQ(list.entries().size(), NoDialList::kMaxEntries);
  EXPECT_EQ(list.notes().front(),
            "NODIAL.LST line 1001 ignored: the list holds at most 1000 entries");
}

TEST(NoDialFile, TheLongestMatchingEntryIsNamed) {
  NoDialList list = NoDialList::parse("0\n011\n01\n");
  EXPECT_EQ(list.match("011-44-20"), "011");
  EXPECT_EQ(list.match("0-555"), "0");
  EXPECT_EQ(list.match("1-555-1234"), std::nullopt);
  EXPECT_EQ(NoDialList::parse("").match("911"), std::nullopt);
}

TEST(NoDialFile, MissingFileGivesTheBuiltInListAnUnreadableOneToo) {
  TempDir dir;
  NoDialList missing = NoDialList::load(dir / "NODIAL.LST");
  EXPECT_FALSE(missing.from_file());
  EXPECT_TRUE(missing.notes().empty());
  EXPECT_EQ(missing.match("911-1234"), "911");

  // A NODIAL.LST that cannot be read must not quietly deny nothing, nor only what the
  // built-in list denies: the sysop's own entries are unknown, so it lets nothing through.
  std::filesystem::create_directory(dir / "NODIAL.LST");
  NoDialList unreadable = NoDialList::load(dir / "NODIAL.LST");
  EXPECT_FALSE(unreadable.from_file());
  EXPECT_EQ(unreadable.unreadable(), "Is a directory");
  ASSERT_EQ(unreadable.notes().size(), 1u);
  EXPECT_EQ(unreadable.notes()[0],
            "NODIAL.LST cannot be read: Is a directory; no number is called back this run");
  EXPECT_TRUE(missing.unreadable().empty());
}

// Read through the file seam: a FIFO is never waited on, and a read that fails part way
// leaves the list unreadable rather than cut short (the entries past the failure unknown).
TEST(NoDialFile, AFifoOrAFailedReadMakesTheListUnreadable) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "NODIAL.LST").c_str(), 0600), 0);
  EXPECT_EQ(NoDialList::load(dir / "NODIAL.LST").unreadable(), "Is a FIFO, not a regular file");

  std::filesystem::remove(dir / "NODIAL.LST");
  std::string text = "911\n";
  for (int i = 0; i < 2000; ++i) text += "; a long comment to fill the first block\n";
  text += "5550100\n";
  dir.write("NODIAL.LST", text);
  FaultyFileOps ops;
  ops.fail(FileCall::read, 2, EIO);
  const NoDialList cut = NoDialList::load(dir / "NODIAL.LST", ops);
  EXPECT_EQ(cut.unreadable(), "Input/output error");
  EXPECT_EQ(ops.open_descriptors(), 0);
  FaultyFileOps whole;
  EXPECT_EQ(NoDialList::load(dir / "NODIAL.LST", whole).match("555-0100"), "5550100");
}

TEST(NoDialFile, TheBuiltInListParsesCleanly) {
  NoDialList list = NoDialList::built_in();
  EXPECT_TRUE(list.notes().empty());
}

// The reference prints the built-in list as a file and shows an example: the printed list is
// the one in force, and the example is taken whole.
TEST(NoDialFile, TheReadmesListsAreTheRealOnes) {
  std::ifstream in(std::string(RELLAVOX_SOURCE_DIR) + "/docs/reference.md");
  std::vector<std::string> blocks;  // the indented blocks after "The built-in list"
  std::string line, block;
  bool after = false;
  while (std::getline(in, line)) {
    if (line.starts_with("list, as a file:")) after = true;
    if (!after) continue;
    if (line.starts_with("    ")) {
      block += line.substr(4) + "\r\n";
    } else if (!block.empty()) {
      blocks.push_back(block);
      block.clear();
      if (blocks.size() == 2) break;
    }
  }
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], kBuiltInNoDialList);
  NoDialList example = NoDialList::parse(blocks[1]);
  EXPECT_TRUE(example.notes().empty());
  EXPECT_EQ(example.match("555-0123"), "5550");
  EXPECT_EQ(example.match("1-809-555-1234"), "1809");
  EXPECT_EQ(example.match("1-212-555-1234"), std::nullopt);
}

// The sysop learns on the local screen which lines were not taken.
TEST(NoDialFile, NotesAppearOnTheLocalScreen) {
  const std::string file = "911\nnine\n";
  Judged j("911-1234", &file);
  EXPECT_EQ(j.entry(), "911");
  EXPECT_NE(j.screen_text().find("NODIAL.LST line 2 ignored"), std::string::npos);
}

std::string colour(int fg) {
  return "\033[1m\033[" + std::to_string(fg) + "m\033[40m";
}

// The red row: the header as typed, the verdict of its own, and the number is not offered.
TEST(NoDialVerdict, RedRowAndTheNumberIsNotOffered) {
  for (bool ansi : {true, false}) {
    Judged j("911-1234", nullptr, "555-0199", ansi,
             {NumberClass::local, NumberClass::local});  // even a local call
    Door& d = j.door();
    j.line->deliver("2", 10);
    EXPECT_EQ(j.call([&] { d.select_number(); }), std::nullopt);
    auto c = [&](int fg) { return ansi ? colour(fg) : std::string(); };
    EXPECT_EQ(j.line->sent(), c(37) + "<1>  911-1234" + c(31) +
                                  " is not a number the BBS will call.\n\r\n\r" + c(37) +
                                  "<2>  555-0199\n\r\n\r" + c(37) +
                                  "\r\n\rSelect number for callback? (2, Q to Quit)");
    EXPECT_EQ(d.verdicts().may_choose, (std::array<bool, 2>{false, true}));
    EXPECT_EQ(d.verdicts().chosen_number, 1);
  }
  // Picking it anyway ends the run like any number not offered.
  Judged j("911-1234");
  j.line->deliver("1", 10);
  auto end = end_of([&] { j.door().select_number(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::number_refused);
}

}  // namespace
}  // namespace rv::test
