// A rehearsal on a copy of a sysop's node, for the nodes of today's hosts: the drop file the
// door's finder picks there (DOOR.SYS, DOOR32.SYS, ...) and the user base the run's options
// name are copied, the caller is at home at the number the door reads, and the door runs to
// a validated call over the emulated modem while the sysop's folders stay byte for byte as
// they were.
#include "door/sim/rehearsal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/config_record.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/core/door.h"
#include "door/sim/command_not_run.h"
#include "door/sim/host_files.h"
#include "door/sim/node_files.h"
#include "door/sim/user_tab_file.h"
#include "harness/door_harness.h"
#include "harness/temp_dir.h"
#include "sim/scripted_keyboard.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"
#include "support/bbs_files.h"

namespace rv::test {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const std::vector<std::uint8_t>& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Every file under a folder by its relative path, with its bytes: a folder's listing and
// contents at once.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string bytes;
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    files[fs::relative(e.path(), dir).string()] = bytes;
  }
  return files;
}

// The sample node's configuration and lists: callbacks to the home area (217-555), level 50
// and flag A on validation, the log in rellavox.log.
void write_node_basics(const TempDir& node) {
  const sim::NodeFiles sample = sim::NodeFiles::sample();
  const auto config = encode_config(sample.config);
  node.write(kConfigFileName, std::vector<std::uint8_t>(config.begin(), config.end()));
  node.write("LOCAL.LST", sample.local_list);
}

// Synchronet's data folder with user/user.tab: the sysop, and Ada as user 2.
void write_synchronet_data(const fs::path& data) {
  fs::create_directories(data / "user");
  std::ofstream(data / "user" / "user.tab", std::ios::binary)
      << sim::user_tab({{"Sysop", "", "217-555-0001", 0, 99, ""},
                        {"Ada", "Ada Lovelace", "217-555-1234", 0, 10, ""}});
}

// The door run on the rehearsal's copy as the demo runs it: one line, the BBS's modem on it
// with the caller on line, the caller at home answering and typing the password.
struct Rehearsed {
  Rehearsed(const fs::path& node, DoorOptions options, int pick = 1)
      : clock(sim::rehearsal_start_time(node, options)), keyboard(&clock, true) {
    std::string why;
    rehearsal = sim::Rehearsal::make(node, copy.path(), "answers", pick, clock, &why, options);
    if (!rehearsal) {
      ADD_FAILURE() << "cannot rehearse: " << why;
      return;
    }
    auto line = std::make_unique<SimLine>(clock, nullptr, false);
    rehearsal->start(*line);
    DoorSetup setup;
    setup.options = rehearsal->run_options;
    setup.history_node = rehearsal->node_name;
    setup.command_runner = &upgrade_command;
    door.emplace(Platform{screen, keyboard, clock, out,
                          [&line](int) {
                            return LineOpenResult{std::move(line), ""};
                          },
                          copy.path()},
                 setup);
    door->run();
  }
  EndReason why() const { return door && door->ended() ? door->ended()->why : EndReason{}; }
  std::string copied(const std::string& name) const { return copy.read(name); }

  TempDir copy;
  VirtualClock clock;
  Screen screen;
  ScriptedKeyboard keyboard;
  StringStdOut out;
  sim::CommandNotRun upgrade_command;
  std::unique_ptr<sim::Rehearsal> rehearsal;
  std::optional<Door> door;
};

struct NodeCase {
  const char* what;
  // Writes the node (and a Synchronet data folder beside it, `data`); gives the run's options.
  std::function<DoorOptions(const TempDir& node, const fs::path& data)> make;
  const char* drop_file;  // the drop file's name as copied
  std::uint32_t baud;     // the caller's speed as the door reads it
  const char* number;     // number 1 as the door reads it
  const char* upgraded;   // the file of the copy the upgrade is written to
};
void PrintTo(const NodeCase& c, std::ostream* os) {
  *os << c.what;
}

std::vector<NodeCase> node_cases() {
  return {
      {"Synchronet: DOOR.SYS, user.tab in the data folder --user-base names",
       [](const TempDir& node, const fs::path& data) {
         write_node_basics(node);
         sim::DoorSys d;
         d.speed = "2400";
         d.home_phone = "217-555-1234";
         d.data_phone = "312-555-9876";
         d.level = "10";
         d.flags = std::string(26, ' ');
         d.user_number = "2";
         d.line_end = "\n";  // Synchronet writes LF alone for a native door
         node.write("DOOR.SYS", sim::door_sys(d));
         write_synchronet_data(data);
         DoorOptions o;
         o.user_base = data.string();
         return o;
       },
       "DOOR.SYS", 2400, "217-555-1234", "DOOR.SYS"},
      {"DOOR32.SYS on a COM port, the numbers from the node's USERS.BBS",
       [](const TempDir& node, const fs::path&) {
         write_node_basics(node);
         sim::Door32Sys d;
         d.comm_type = "1";
         d.handle = "1";
         d.speed = "9600";
         d.alias = "";  // the name is the real name, as in USERS.BBS
         d.level = "10";
         node.write("door32.sys", sim::door32_sys(d));
         sim::UserRecord other{"Bob Smith", "Chicago, IL", "312-555-0000", "", 0, {}, 20};
         sim::UserRecord ada{
             "Ada Lovelace", "Urbana, IL", "217-555-1234", "312-555-9876", 0, {}, 10};
         node.write("USERS.BBS", bytes_of(sim::users_bbs({other, ada})));
         DoorOptions o;
         o.moduser_dat = true;  // DOOR32.SYS is not read back
         return o;
       },
       "door32.sys", 9600, "217-555-1234", "MODUSER.DAT"},
      {"DOOR32.SYS on a COM port, user.tab through SBBSDATA",
       [](const TempDir& node, const fs::path& data) {
         write_node_basics(node);
         sim::Door32Sys d;
         d.comm_type = "1";
         d.handle = "1";
         d.speed = "19200";
         d.user_number = "2";
         d.level = "10";
         node.write("DOOR32.SYS", sim::door32_sys(d));
         write_synchronet_data(data);
         DoorOptions o;
         o.synchronet_data = data;
         o.moduser_dat = true;
         return o;
       },
       "DOOR32.SYS", 19200, "217-555-1234", "MODUSER.DAT"},
  };
}

class RehearsalOfAHostsNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(RehearsalOfAHostsNode, RehearsesToAValidatedCallAndLeavesTheNodeAsItWas) {
  TempDir node, elsewhere;
  const fs::path data = elsewhere / "data";
  const DoorOptions options = GetParam().make(node, data);
  const auto node_before = snapshot(node.path());
  const auto data_before = snapshot(elsewhere.path());

  Rehearsed run(node.path(), options);
  ASSERT_TRUE(run.rehearsal);
  EXPECT_EQ(run.rehearsal->drop_file, GetParam().drop_file);
  EXPECT_EQ(run.rehearsal->baud, GetParam().baud);
  EXPECT_EQ(run.rehearsal->number, GetParam().number);
  EXPECT_EQ(run.why(), EndReason::validated) << run.out.reports;
  // Number 1 is dialed as a local call, and the upgrade goes into the copy.
  EXPECT_EQ(run.rehearsal->world.phone().dialed(), std::vector<std::string>{"5551234"});
  const std::string upgraded = run.copied(GetParam().upgraded);
  EXPECT_NE(upgraded.find("50"), std::string::npos) << upgraded;
  EXPECT_EQ(run.copied("REHEARSAL.LOG"),
            "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n");
  EXPECT_EQ(snapshot(node.path()), node_before) << "the sysop's node was written";
  EXPECT_EQ(snapshot(elsewhere.path()), data_before) << "the sysop's user base was written";
}

INSTANTIATE_TEST_SUITE_P(Hosts, RehearsalOfAHostsNode, ::testing::ValuesIn(node_cases()));

std::vector<std::string> lf_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, lf; at < text.size(); at = lf + 1) {
    lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    lines.push_back(text.substr(at, lf - at));
  }
  return lines;
}

// DOOR.SYS is written back in place: the copy gets the new level on line 15 and flag A on
// line 23, no other line changes, and the sysop's file keeps its own.
TEST(Rehearsal, TheDoorSysCopyGetsTheUpgradeTheRealOneKeeps) {
  TempDir node, elsewhere;
  const DoorOptions options = node_cases().front().make(node, elsewhere / "data");
  const std::string original = node.read("DOOR.SYS");

  Rehearsed run(node.path(), options);
  ASSERT_EQ(run.why(), EndReason::validated) << run.out.reports;
  const std::vector<std::string> before = lf_lines(original),
                                 after = lf_lines(run.copied("DOOR.SYS"));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t n = 0; n < before.size(); ++n) {
    if (n + 1 == 15)
      EXPECT_EQ(after[n], "50");
    else if (n + 1 == 23)
      EXPECT_EQ(after[n].substr(0, 1), "A");
    else
      EXPECT_EQ(after[n], before[n]) << "line " << n + 1;
  }
  EXPECT_EQ(node.read("DOOR.SYS"), original);
}

// Without a drop file the rehearsed run says which ones it looked for, and where; with -D
// naming one that is not there, the place it names is the sysop's, not the copy.
TEST(Rehearsal, ANodeWithoutADropFileSaysWhatIsMissing) {
  TempDir node;
  write_node_basics(node);
  const auto before = snapshot(node.path());
  {
    Rehearsed run(node.path(), DoorOptions{});
    ASSERT_TRUE(run.rehearsal);
    EXPECT_EQ(run.rehearsal->drop_file, "");
    EXPECT_EQ(run.why(), EndReason::no_drop_file);
    EXPECT_NE(run.out.reports.find("no EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, "
                                   "DORINFOn.DEF or CHAIN.TXT (in any letter case) in " +
                                   run.copy.path().string()),
              std::string::npos)
        << run.out.reports;
  }
  {
    DoorOptions named;
    named.drop_file = "bbs/node3/DOOR.SYS";
    Rehearsed run(node.path(), named);
    EXPECT_EQ(run.why(), EndReason::no_drop_file);
    EXPECT_NE(run.out.reports.find("no DOOR.SYS (in any letter case) in " +
                                   (node.path() / "bbs/node3").string()),
              std::string::npos)
        << run.out.reports;
  }
  EXPECT_EQ(snapshot(node.path()), before);
}

// -D naming a drop file outside the node: that file is the one copied and read.
TEST(Rehearsal, TheDropFileDashDNamesIsTheOneCopied) {
  TempDir node, bbs;
  write_node_basics(node);
  node.write(
      "USERS.BBS",
      bytes_of(sim::users_bbs({{"Ada Lovelace", "Urbana, IL", "217-555-1234", "", 0, {}, 10}})));
  sim::DoorSys stale;
  stale.home_phone = "217-555-0000";
  node.write("DOOR.SYS", sim::door_sys(stale));  // another door's, left behind
  sim::DoorSys d;
  d.speed = "14400";
  d.home_phone = "217-555-1234";
  d.flags = std::string(26, ' ');
  d.name = "Ada Lovelace";
  bbs.write("DOOR.SYS", sim::door_sys(d));
  DoorOptions options;
  options.drop_file = bbs.path();

  Rehearsed run(node.path(), options);
  ASSERT_TRUE(run.rehearsal);
  EXPECT_EQ(run.rehearsal->number, "217-555-1234");
  EXPECT_EQ(run.rehearsal->baud, 14400u);
  EXPECT_EQ(run.why(), EndReason::validated) << run.out.reports;
  EXPECT_EQ(bbs.read("DOOR.SYS"), sim::door_sys(d));
}

// WWIV: CHAIN.TXT in its temp folder named with -D, the numbers in a USERS.BBS-layout file
// --user-base names, the upgrade through --on-validated, which is shown and never run.
TEST(Rehearsal, AWwivNodeShowsTheUpgradeCommandWithoutRunningIt) {
  TempDir node, wwiv;
  write_node_basics(node);
  wwiv.write("CHAIN.TXT", sim::chain_txt(sim::ChainTxt{}));
  wwiv.write("callers.dat",
             bytes_of(sim::users_bbs({{"Ada", "Urbana, IL", "217-555-1234", "", 0, {}, 20}})));
  const auto wwiv_before = snapshot(wwiv.path());
  DoorOptions options;
  options.drop_file = wwiv / "CHAIN.TXT";
  options.user_base = (wwiv / "callers.dat").string();
  options.on_validated = "wwivutil users asv --user={user} --asv=2";

  Rehearsed run(node.path(), options);
  ASSERT_TRUE(run.rehearsal);
  EXPECT_EQ(run.rehearsal->number, "217-555-1234");
  EXPECT_EQ(run.rehearsal->baud, 38400u);
  EXPECT_EQ(run.why(), EndReason::validated) << run.out.reports;
  EXPECT_EQ(run.upgrade_command.runs, (std::vector<std::vector<std::string>>{
                                          {"wwivutil", "users", "asv", "--user=17", "--asv=2"}}));
  EXPECT_EQ(snapshot(wwiv.path()), wwiv_before);
}

// A FIFO where the drop file or the user base would be is never opened (a read of it would
// wait for a writer): the rehearsal is refused with the file named.
TEST(Rehearsal, AFifoInPlaceOfANodeFileIsRefusedUnopened) {
  for (const char* name : {"DOOR.SYS", "USERS.BBS"}) {
    TempDir node, copy;
    write_node_basics(node);
    if (std::string(name) != "DOOR.SYS") node.write("DOOR.SYS", sim::door_sys(sim::DoorSys{}));
    ASSERT_EQ(::mkfifo((node / name).c_str(), 0600), 0);
    VirtualClock clock(VirtualClock::at(2026, 12, 22, 20, 0));
    std::string why;
    EXPECT_EQ(sim::Rehearsal::make(node.path(), copy.path(), "answers", 1, clock, &why), nullptr);
    EXPECT_EQ(why,
              (node / name).string() + " is not a regular file: the door reads it only when it is");
  }
}

}  // namespace
}  // namespace rv::test
