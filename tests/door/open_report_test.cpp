// A node file that cannot be opened: the door's own message stays as it is on standard
// output, and standard error says where the door looked and why the open failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "harness/door_harness.h"

namespace rv::test {
namespace {

std::string dir_of(const DoorHarness& h) {
  return std::filesystem::absolute(h.dir.path()).lexically_normal().string();
}

struct NodeFileCase {
  const char* name;  // the file as the door names it
  std::function<void(DoorHarness&)> run;
  const char* own_message;  // on standard output, or on the local screen for USERS.BBS
  const char* advice;
  const char* looked_for = nullptr;  // what the door says it looked for, when not the name
};

const std::vector<NodeFileCase>& cases() {
  static const std::vector<NodeFileCase> all = {
      {"RELLAVOX.CFG", [](DoorHarness& h) { h.door().run(); }, "NO CONFIGURATION FILE !!!!!!",
       "; make one with rellset in that directory"},
      {"EXITINFO.BBS", [](DoorHarness& h) { h.call([&] { h.door().read_drop_file(); }); },
       "EXITINFO.BBS file not found, Aborting....",
       "; the door reads it and writes the caller's level and flags back",
       "EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, DORINFOn.DEF or CHAIN.TXT"},
      {"USERS.BBS", [](DoorHarness& h) { h.call([&] { h.door().dup_check(); }); },
       "USERS.BBS file not found, Aborting....", ""},
      {"LOCAL.LST", [](DoorHarness& h) { h.call([&] { h.door().judge_local_numbers(); }); },
       "LOCAL.LST file not found, Aborting....", ""},
  };
  return all;
}

std::string own_output(DoorHarness& h) {
  return h.out.text + h.screen.text(1, 1, Screen::kCols, Screen::kRows);
}

TEST(OpenReport, MissingFileNamesTheDirectorySearched) {
  for (const NodeFileCase& c : cases()) {
    DoorHarness h;
    c.run(h);
    EXPECT_NE(own_output(h).find(c.own_message), std::string::npos) << c.name;
    EXPECT_EQ(h.out.reports, std::string("rellavox: no ") + (c.looked_for ? c.looked_for : c.name) +
                                 " (in any letter case) in " + dir_of(h) + c.advice + "\n");
  }
}

// A name that is there but leads nowhere (a symbolic link to a shared file that is gone).
TEST(OpenReport, FileThatIsThereButCannotBeOpenedGetsTheReason) {
  for (const NodeFileCase& c : cases()) {
    DoorHarness h;
    std::filesystem::create_symlink("/nonexistent/shared/file", h.dir / c.name);
    c.run(h);
    EXPECT_NE(own_output(h).find(c.own_message), std::string::npos) << c.name;
    EXPECT_EQ(h.out.reports, "rellavox: cannot open " + dir_of(h) + "/" + c.name +
                                 ": No such file or directory" + c.advice + "\n");
  }
}

TEST(OpenReport, UnreadableFileSaysPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  for (const NodeFileCase& c : cases()) {
    DoorHarness h;
    h.dir.write(c.name, std::string(10, '\0'));
    std::filesystem::permissions(h.dir / c.name, std::filesystem::perms::none);
    c.run(h);
    EXPECT_EQ(h.out.reports, "rellavox: cannot open " + dir_of(h) + "/" + c.name +
                                 ": Permission denied" + c.advice + "\n");
  }
}

// The drop file is opened for update: a read-only one is refused, with that reason.
TEST(OpenReport, DropFileThatIsADirectoryIsNamedWithTheReason) {
  DoorHarness h;
  std::filesystem::create_directory(h.dir / "EXITINFO.BBS");
  h.call([&] { h.door().read_drop_file(); });
  EXPECT_EQ(h.out.text, "\n\nEXITINFO.BBS file not found, Aborting....\n");
  EXPECT_EQ(h.out.reports, "rellavox: cannot open " + dir_of(h) +
                               "/EXITINFO.BBS: Is a directory; the door reads it and writes the "
                               "caller's level and flags back\n");
}

TEST(OpenReport, DoorThatFindsItsFilesReportsNothing) {
  DoorHarness h;
  h.write_config(DoorHarness::complete_config());
  h.call([&] { h.door().start_up(); });
  EXPECT_EQ(h.out.reports, "");
}

// A configuration as rellset creates it, with only the port set: the run goes on, and the
// local screen and standard error name what it still needs.
TEST(OpenReport, AConfigurationWithoutItsModemStringsSaysWhatItStillNeeds) {
  DoorHarness h;
  DoorConfig c = DoorHarness::complete_config();
  set_text(c.hang_string, "");
  set_text(c.off_string, "");
  h.write_config(c);
  EXPECT_EQ(h.call([&] { h.door().start_up(); }), std::nullopt) << "the run goes on";
  const std::string needs =
      "RELLAVOX.CFG still needs Hangup String and Off Hook String: set them with rellset "
      "(rellavox --check tells more)";
  EXPECT_EQ(h.out.reports, "rellavox: " + needs + "\n");
  EXPECT_EQ(h.screen.row_text(1).substr(0, 80), needs.substr(0, 80));
  EXPECT_EQ(h.out.text, "\033[2J") << "standard output keeps its bytes";
}

TEST(OpenReport, ABlankConfigurationNamesThePortAndEveryModemString) {
  DoorHarness h;
  h.write_config(DoorConfig{});
  EXPECT_EQ(h.door().run(), 4) << "port 0 ends the run as before";
  EXPECT_EQ(h.out.reports,
            "rellavox: RELLAVOX.CFG still needs COM Port, Initialization String, Hangup String, "
            "Dialing Prefix and Off Hook String: set them with rellset (rellavox --check tells "
            "more)\n");
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// A lock on the device held by a program other than the one that started the door: said on
// the local screen and standard error, and the run goes on.
TEST(OpenReport, AnotherProgramsLockOnThePortIsSaidAndTheRunGoesOn) {
  DoorHarness h;
  h.write_config(DoorHarness::complete_config());
  const std::string lock =
      "/dev/ttyUSB0 is locked by process 812 (dialer), not by the program that started the door "
      "(/var/lock/LCK..ttyUSB0): another program is using the modem, and the door would talk to "
      "it at the same time";
  Door door(Platform{h.screen, h.keyboard, h.clock, h.out,
                     [&](int) {
                       LineOpenResult r{std::move(h.sim_line), ""};
                       r.notice = lock;
                       return r;
                     },
                     h.dir.path()});
  EXPECT_EQ(h.call([&] { door.start_up(); }), std::nullopt);
  EXPECT_EQ(h.out.reports, "rellavox: " + lock + "\n");
  std::string shown;
  for (int y = 1; y <= 3; ++y) shown += h.screen.row_text(y);
  EXPECT_EQ(shown.substr(0, lock.size()), lock);
}

}  // namespace
}  // namespace rv::test
