// rellavox-demo --sample-node: the sample node is one the door runs on as it is, with a
// drop file as the BBS writes it for a new call (login time of now, nothing upgraded yet),
// and it is never written over files a node has.
#include "door/sim/sample_node.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "common/config_needs.h"
#include "common/config_record.h"
#include "harness/callback_world.h"

namespace rv::test {
namespace {

std::uint16_t word_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

TEST(SampleNode, WritesTheFilesOfANewCall) {
  TempDir t;
  const std::filesystem::path dir = t / "node1";  // made: it is not there yet
  const sim::SampleNodeResult r = sim::write_sample_node(dir, 7, 35);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.written,
            (std::vector<std::string>{"RELLAVOX.CFG", "EXITINFO.BBS", "USERS.BBS", "LOCAL.LST"}));
  auto read = [&](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  const std::string drop = read("EXITINFO.BBS");
  ASSERT_EQ(drop.size(), 702u);
  EXPECT_EQ(word_at(drop, 0), 2400);
  EXPECT_EQ(drop.substr(241, 13), std::string("\x0c") + "Ada Lovelace");
  EXPECT_EQ(drop.substr(421, 5), "07:35");
  EXPECT_EQ(word_at(drop, 435), 60);
  // Not upgraded: the caller's level and flags as before a validation.
  EXPECT_EQ(word_at(drop, 373), 10);
  EXPECT_EQ(drop.substr(361, 4), std::string(4, '\0'));
  // The bytes the door does not read are zero, as a BBS leaves unused fields.
  EXPECT_EQ(drop.substr(2, 239), std::string(239, '\0'));
  EXPECT_EQ(drop.substr(437), std::string(702 - 437, '\0'));

  const std::string cfg = read("RELLAVOX.CFG");
  ASSERT_EQ(cfg.size(), kConfigSize);
  const DoorConfig c =
      decode_config(std::span(reinterpret_cast<const std::uint8_t*>(cfg.data()), cfg.size()));
  EXPECT_EQ(c.port, 1);
  EXPECT_EQ(settings_still_needed_notice(c), "");  // nothing a run needs is missing
  struct stat st {};
  ASSERT_EQ(::stat((dir / "RELLAVOX.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);  // never readable by others, as rellset makes it

  EXPECT_EQ(read("USERS.BBS").size(), 3 * 158u);
  EXPECT_EQ(read("LOCAL.LST"), "Local exchanges of the BBS\r\n217\r\n555\r\n556\r\n");
}

// The door on the sample as written, with the caller at home for the callback: a run
// within the drop file's hour validates her; from the end of the hour on, the run ends at
// once on the time limit and says why.
struct RunCase {
  const char* name;
  int hour, minute;  // when the run starts (the sample's login is 07:35)
  EndReason why;
};
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class SampleNodeRun : public ::testing::TestWithParam<RunCase> {};
TEST_P(SampleNodeRun, TheDoorRunsOnItAsItIs) {
  const RunCase& c = GetParam();
  CallbackWorld w(VirtualClock::at(2026, 12, 23, c.hour, c.minute, 10));
  ASSERT_EQ(sim::write_sample_node(w.dir.path(), 7, 35).error, "");
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  w.caller_types_the_password();
  const std::string drop_before = w.dir.read("EXITINFO.BBS");
  w.door().run();
  EXPECT_EQ(w.why(), c.why);
  const std::string drop = w.dir.read("EXITINFO.BBS");
  if (c.why == EndReason::validated) {
    EXPECT_EQ(word_at(drop, 373), 50);
    EXPECT_EQ(w.log(), "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n");
    EXPECT_EQ(w.out.reports, "");
  } else {
    EXPECT_EQ(drop, drop_before);
    EXPECT_NE(w.out.reports.find("The caller's time is used up"), std::string::npos);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, SampleNodeRun,
                         ::testing::Values(RunCase{"RightAway", 7, 35, EndReason::validated},
                                           RunCase{"TwentyMinutesOn", 7, 55, EndReason::validated},
                                           RunCase{"AnHourOn", 8, 35, EndReason::time_limit}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A file the node has already, in any spelling the door would take for it, is left as it
// is, and nothing else is written either.
class SampleNodeRefuses : public ::testing::TestWithParam<const char*> {};
TEST_P(SampleNodeRefuses, AFileThatIsThere) {
  TempDir t;
  t.write(GetParam(), "the sysop's own");
  const sim::SampleNodeResult r = sim::write_sample_node(t.path(), 7, 35);
  EXPECT_EQ(r.error, t.path().string() + " already holds " + GetParam() +
                         ": nothing was written (a sample never replaces a node's files; give "
                         "an empty or new directory)");
  EXPECT_TRUE(r.written.empty());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{GetParam()});
  EXPECT_EQ(t.read(GetParam()), "the sysop's own");
}
INSTANTIATE_TEST_SUITE_P(Names, SampleNodeRefuses,
                         ::testing::Values("RELLAVOX.CFG", "exitinfo.bbs", "Users.Bbs",
                                           "LOCAL.LST"),
                         [](const auto& param_info) {
                           std::string n = param_info.param;
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

TEST(SampleNodeRefuses, EveryFileThatIsThereIsNamed) {
  TempDir t;
  t.write("RELLAVOX.CFG", "x");
  t.write("local.lst", "y");
  EXPECT_EQ(sim::write_sample_node(t.path(), 7, 35).error,
            t.path().string() +
                " already holds RELLAVOX.CFG, local.lst: nothing was written (a sample never "
                "replaces a node's files; give an empty or new directory)");
}

TEST(SampleNodeRefuses, ADanglingLinkCountsAsAFile) {
  TempDir t;
  std::filesystem::create_symlink(t / "elsewhere", t / "USERS.BBS");
  const sim::SampleNodeResult r = sim::write_sample_node(t.path(), 7, 35);
  EXPECT_NE(r.error.find("already holds USERS.BBS"), std::string::npos) << r.error;
  EXPECT_FALSE(std::filesystem::exists(t / "elsewhere"));
}

TEST(SampleNodeRefuses, ADirectoryThatCannotBeMade) {
  TempDir t;
  t.write("plain", "a file");
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {t / "no" / "such", ": No such file or directory"},
      {t / "plain", ": it is there but is no directory"}};
  for (const auto& [dir, reason] : cases) {
    const sim::SampleNodeResult r = sim::write_sample_node(dir, 7, 35);
    EXPECT_EQ(r.error, "cannot make the directory " + dir.string() + reason);
    EXPECT_TRUE(r.written.empty());
  }
  EXPECT_EQ(t.read("plain"), "a file");
}

TEST(SampleNode, SummarySaysTheLoginAndWhenItRunsOut) {
  TempDir t;
  const sim::SampleNodeResult r = sim::write_sample_node(t.path(), 23, 30);
  ASSERT_EQ(r.error, "");
  const std::string s = sim::sample_node_summary(t.path(), r, 23, 30);
  const std::string dir = t.path().string();
  EXPECT_EQ(s.substr(0, s.find('\n')),
            "A sample node in " + dir + ": RELLAVOX.CFG, EXITINFO.BBS, USERS.BBS, LOCAL.LST");
  EXPECT_NE(s.find("logged in at 23:30 with 60 minutes, level 10"), std::string::npos) << s;
  EXPECT_NE(s.find("rellavox-demo --node " + dir + "\n"), std::string::npos) << s;
  EXPECT_NE(s.find("rellavox --check " + dir + "\n"), std::string::npos) << s;
  EXPECT_NE(s.find("a run started from 00:30 on\nends at once"), std::string::npos) << s;
}

}  // namespace
}  // namespace rv::test
