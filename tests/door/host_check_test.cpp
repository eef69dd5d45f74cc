// rellavox --check on today's hosts: the drop file and the user base a run would read, no
// way back for the upgrade, a level Synchronet will not take, the flag letters the masks
// set.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/check/node_check.h"
#include "door/sim/host_files.h"
#include "door/sim/user_tab_file.h"
#include "harness/door_harness.h"

namespace rv::test {
namespace {

std::vector<std::string> texts(const NodeCheckReport& r) {
  std::vector<std::string> out;
  for (const CheckLine& l : r.lines) out.push_back(check_line_text(l));
  return out;
}

// Each report line is searched as its full text, so a part may take in the leading "problem: " or
// "warning: " and the path, but it must lie within one line.
bool has(const NodeCheckReport& r, const std::string& part) {
  for (const std::string& t : texts(r))
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// A node folder with a configuration and a LOCAL.LST but no drop file or user base: each test adds
// its own. The folder is a member, so it lasts as long as the setup that names its path.
struct HostNode {
  HostNode() {
    DoorConfig c = DoorHarness::complete_config();
    c.val_sec = 95;
    // The X at places 1 and 3 stands for the letters A and C, which the report must give back as
    // "AC".
    set_text(c.val_flag[0], "X?X?????");
    const auto bytes = encode_config(c);
    dir.write(kConfigFileName, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    dir.write("LOCAL.LST", std::string("217\r\n555\r\n"));
    setup.dir = dir.path();
    // One device for every port number keeps the result independent of the serial ports of the
    // machine running the tests.
    setup.port_device = [](int) { return PortDevice{"/dev/null", "RELLAVOX_COM1", false}; };
  }
  TempDir dir;
  NodeCheckSetup setup;
};

TEST(HostCheck, Door32SysWithoutAWayBackIsAProblem) {
  HostNode n;
  n.dir.write("DOOR32.SYS", sim::door32_sys(sim::Door32Sys{}));
  n.dir.write("USERS.BBS", std::string());
  const NodeCheckReport r = check_node(n.setup);
  EXPECT_TRUE(has(r, "DOOR32.SYS: the drop file a run would read (DOOR32.SYS)"));
  EXPECT_TRUE(has(r, "problem: " + (n.dir / "DOOR32.SYS").string() +
                         ": no way back for the upgrade: the BBS does not read DOOR32.SYS back"));
  EXPECT_EQ(check_exit_status(r.lines), 1);

  // Only this option changes between the two checks, so the command alone must make the complaint
  // go away.
  n.setup.run_options.on_validated = "upgrade {name}";
  EXPECT_FALSE(has(check_node(n.setup), "no way back"));
}

TEST(HostCheck, SynchronetLevelAndFlagLetters) {
  HostNode n;
  n.dir.write("DOOR.SYS", sim::door_sys(sim::DoorSys{}));
  std::filesystem::create_directories(n.dir / "data" / "user");
  n.dir.write("data/user/user.tab", sim::user_tab({{"Ada", "", "217-555-1234", 0, 10, ""}}));
  n.setup.run_options.synchronet_data = n.dir / "data";
  const NodeCheckReport r = check_node(n.setup);
  EXPECT_TRUE(has(r, "user.tab: the user base of the duplicate check (Synchronet's user.tab)"));
  EXPECT_TRUE(has(r, "problem: " + (n.dir / "RELLAVOX.CFG").string() +
                         ": Validated SEC Level is 95: Synchronet takes no level of 90 or more"));
  EXPECT_TRUE(has(r, "the flag masks set the flag letters AC"));
  // No on_validated command is set here either, yet a DOOR.SYS beside Synchronet's data folder
  // must not bring the complaint that DOOR32.SYS does.
  EXPECT_FALSE(has(r, "no way back"));
}

TEST(HostCheck, OtherDropFilesAndUserBaseNone) {
  HostNode n;
  n.dir.write("DOOR.SYS", sim::door_sys(sim::DoorSys{}));
  n.dir.write("CHAIN.TXT", sim::chain_txt(sim::ChainTxt{}));
  n.setup.run_options.user_base = "none";
  const NodeCheckReport r = check_node(n.setup);
  // DOOR.SYS is the file picked, so the warning carries its path and names the one passed over in
  // brackets.
  EXPECT_TRUE(has(r, "warning: " + (n.dir / "DOOR.SYS").string() +
                         ": other drop files are here too (CHAIN.TXT)"));
  EXPECT_TRUE(has(r, "--user-base none: a run makes no duplicate check"));
}

}  // namespace
}  // namespace rv::test
