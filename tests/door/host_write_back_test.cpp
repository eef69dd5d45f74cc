// The ways back to the BBS: DOOR.SYS lines 15 and 23 rewritten and nothing else, the
// MODUSER.DAT Synchronet reads, the --on-validated command taken apart once and never by a
// shell; and whole runs on each host's files, the upgrade landing exactly where that host
// reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "door/host/command_words.h"
#include "door/host/door_sys_write_back.h"
#include "door/host/moduser_dat_write_back.h"
#include "door/host/text_lines.h"
#include "door/sim/host_files.h"
#include "door/sim/host_writers.h"
#include "harness/callback_world.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  const TextLines lines(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  std::vector<std::string> out;
  for (std::size_t n = 1; n <= lines.count(); ++n) out.emplace_back(lines.line(n));
  return out;
}

// Every line but 15 and 23 is the same, and so is every line end.
void expect_only_level_and_flags_changed(const std::string& before, const std::string& after,
                                         const std::string& level, const std::string& flags) {
  std::vector<std::string> want = lines_of(before);
  ASSERT_GE(want.size(), 15u);
  want[14] = level;
  if (want.size() >= 23 && !flags.empty()) want[22] = flags;
  EXPECT_EQ(lines_of(after), want);
  // The same line ends: the files differ in those two lines' texts only.
  std::string b = before, a = after;
  EXPECT_EQ(std::count(a.begin(), a.end(), '\r'), std::count(b.begin(), b.end(), '\r'));
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), std::count(b.begin(), b.end(), '\n'));
}

struct DoorSysCase {
  const char* what;
  sim::DoorSys file;
  std::string level, flags;  // what lines 15 and 23 hold afterwards ("" for 23: unchanged)
};

TEST(DoorSysWriteBack, RewritesLevelAndFlagLettersOnly) {
  sim::DoorSys crlf;
  sim::DoorSys lf;
  lf.line_end = "\n";
  sim::DoorSys short_form;
  short_form.lines = 31;
  sim::DoorSys conferences;
  conferences.flags = "1,2,3";
  sim::DoorSys long_level;
  long_level.level = "5";  // one digit becomes two: the file grows by one byte
  const DoorSysCase cases[] = {
      {"52 lines, CR LF", crlf, "50", "ABC                       "},
      {"52 lines, LF alone", lf, "50", "ABC                       "},
      {"31 lines", short_form, "50", "ABC                       "},
      {"conferences on line 23 stay", conferences, "50", ""},
      {"a level of one digit", long_level, "50", "ABC                       "},
  };
  for (const DoorSysCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string before = sim::door_sys(c.file);
    dir.write("DOOR.SYS", before);
    ::chmod((dir / "DOOR.SYS").c_str(), 0640);
    Upgrade u;
    u.name = "Ada Lovelace";
    u.level = 50;
    u.flags = {0x07, 0, 0, 0};  // A, B and C
    DoorSysWriteBack w(system_file_ops(), dir / "DOOR.SYS", std::nullopt);
    EXPECT_EQ(w.write(u), "");
    const std::string after = dir.read("DOOR.SYS");
    expect_only_level_and_flags_changed(before, after, c.level, c.flags);
    if (c.flags.empty()) {
      EXPECT_EQ(lines_of(after)[22], "1,2,3");
    }
    struct stat st {};
    ::stat((dir / "DOOR.SYS").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
    EXPECT_EQ(dir.entries().size(), 1u) << "no temporary file is left";
  }
}

TEST(DoorSysWriteBack, OnlyIntoTheFileItReadForTheSameCaller) {
  TempDir dir;
  dir.write("DOOR.SYS", sim::door_sys(sim::DoorSys{}));
  struct stat st {};
  ::stat((dir / "DOOR.SYS").c_str(), &st);
  const FileIdentity read{st.st_dev, st.st_ino};
  Upgrade u;
  u.name = "Ada Lovelace";
  u.level = 50;

  // Another caller's file renamed over it.
  sim::DoorSys grace;
  grace.name = "Grace Hopper";
  dir.write("DOOR.NEW", sim::door_sys(grace));
  std::filesystem::rename(dir / "DOOR.NEW", dir / "DOOR.SYS");
  EXPECT_EQ(DoorSysWriteBack(system_file_ops(), dir / "DOOR.SYS", read).write(u),
            "another file was put in its place during the run");
  // The same file, now naming someone else.
  EXPECT_EQ(DoorSysWriteBack(system_file_ops(), dir / "DOOR.SYS", std::nullopt).write(u),
            "the file now holds another caller");
  EXPECT_EQ(dir.read("DOOR.SYS"), sim::door_sys(grace));
  // Too short to hold a level.
  dir.write("DOOR.SYS", std::string("COM1:\r\n2400\r\n"));
  EXPECT_EQ(DoorSysWriteBack(system_file_ops(), dir / "DOOR.SYS", std::nullopt).write(u),
            "the file now holds another caller");
}

TEST(ModUserDat, LinesSynchronetReads) {
  Upgrade u;
  u.level = 50;
  u.flags_set = 0x05;  // A and C
  EXPECT_EQ(moduser_dat_text(u), "0\n50\n50\nAC\n");
  u.flags_cleared = 0x02;  // B
  EXPECT_EQ(moduser_dat_text(u), "0\n50\n50\nAC\n\n\n\n\n\n\n\nB\n");
  u.flags_set = 0;
  u.flags_cleared = 0;
  EXPECT_EQ(moduser_dat_text(u), "0\n50\n50\n\n");
}

// --- the command line, taken apart once

TEST(CommandWords, SplitOnceQuotesGroup) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    const char* why = "";
  };
  const Case cases[] = {
      {"wwivutil users asv --user={user} --asv=2",
       {"wwivutil", "users", "asv", "--user={user}", "--asv=2"}},
      {"  /usr/bin/x\t'a b'  \"c 'd'\" e\"f g\"h ", {"/usr/bin/x", "a b", "c 'd'", "ef gh"}},
      {"x ''", {"x", ""}},
      {"x 'open", {}, "a ' quote is not closed"},
      {"   ", {}, "it names no program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string why;
    const auto words = split_command_words(c.line, &why);
    if (std::string(c.why).empty()) {
      ASSERT_TRUE(words);
      EXPECT_EQ(*words, c.words);
    } else {
      EXPECT_FALSE(words);
      EXPECT_EQ(why, c.why);
    }
  }
}

// A caller's name is never taken apart: quotes, $(...), ;, spaces and a line end stay in
// the one argument the placeholder is in.
TEST(CommandWords, PlaceholdersAreReplacedInsideOneArgument) {
  PlaceholderValues v;
  v.name = "O'Brien \"$(rm -rf ~)\"; echo x\nnext";
  v.user = "17";
  v.node = "3";
  v.level = "50";
  v.flags = "AC";
  v.number = "217-555-1234";
  const auto words = split_command_words(
      "tool --name={name} {user}:{node} {level}{flags} {number} {other}", nullptr);
  EXPECT_EQ(with_placeholders(*words, v),
            (std::vector<std::string>{"tool", "--name=" + v.name, "17:3", "50AC", "217-555-1234",
                                      "{other}"}));
}

// --- whole runs on each host's files

// Records the command it is asked to run and answers with a chosen status.
struct RecordingRunner : CommandRunner {
  CommandOutcome run(const std::vector<std::string>& argv, Clock&, std::int64_t) override {
    runs.push_back(argv);
    CommandOutcome o;
    o.started = true;
    o.exited = true;
    o.exit_status = status;
    return o;
  }
  std::vector<std::vector<std::string>> runs;
  int status = 0;
};

// The sample node with the host's drop files in place of its EXITINFO.BBS, each at its
// path under the node directory (a host may keep them in a folder of its own).
using HostFiles = std::vector<std::pair<std::string, std::string>>;
struct HostRun : CallbackWorld {
  HostRun(const char* file_name, std::string bytes)
      : HostRun(HostFiles{{file_name, std::move(bytes)}}) {}
  explicit HostRun(HostFiles written) : host_files(std::move(written)) {
    setup().command_runner = &runner;
    caller_calls_in("1");
    caller_answers_at("555-1234");
    caller_types_the_password();
  }
  int run_host() {
    node.write_to(dir.path());
    std::filesystem::remove(dir / "EXITINFO.BBS");
    if (!node_users_bbs) std::filesystem::remove(dir / "USERS.BBS");
    for (const auto& [path, bytes] : host_files) {
      std::filesystem::create_directories((dir / path).parent_path());
      dir.write(path, bytes);
    }
    return door().run();
  }
  // Every host file but `changed` holds what the host wrote.
  void expect_untouched_but(const std::string& changed) const {
    for (const auto& [path, bytes] : host_files) {
      if (path != changed) {
        EXPECT_EQ(dir.read(path), bytes) << path;
      }
    }
  }
  HostFiles host_files;
  bool node_users_bbs = true;  // the sample node's USERS.BBS stays
  RecordingRunner runner;
};

const char* const kUpgraded = "Validation successful, access upgraded.\r\n";

sim::DoorSys sample_door_sys() {
  sim::DoorSys d;
  d.speed = "2400";
  d.city = "Springfield, IL";
  d.home_phone = "217-555-1234";
  d.data_phone = "312-555-9876";
  d.level = "10";
  d.flags = "  C                       ";
  return d;
}

TEST(HostRuns, SynchronetDoorSysGetsLevelAndFlagLetters) {
  const std::string before = sim::door_sys(sample_door_sys());
  HostRun w("DOOR.SYS", before);
  EXPECT_EQ(w.run_host(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);
  expect_only_level_and_flags_changed(before, w.dir.read("DOOR.SYS"), "50",
                                      "A C                       ");
  EXPECT_FALSE(w.dir.exists("MODUSER.DAT"));
  EXPECT_NE(w.log().find("Validation successful, access upgraded.\r\n"), std::string::npos);
}

TEST(HostRuns, SynchronetDoor32SysGetsModUserDat) {
  sim::Door32Sys d;
  d.alias = "Ada Lovelace";
  d.speed = "2400";
  d.comm_type = "1";  // on the BBS's modem: the callback goes out on it
  d.level = "10";
  const std::string before = sim::door32_sys(d);
  HostRun w("DOOR32.SYS", before);
  w.setup().options.synchronet_host = true;
  EXPECT_EQ(w.run_host(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);
  EXPECT_EQ(w.dir.read("DOOR32.SYS"), before) << "the drop file itself is left alone";
  EXPECT_EQ(w.dir.read("MODUSER.DAT"), "0\n50\n50\nA\n");
}

// Mystic and the like: no known way back. Without --on-validated the upgrade is not
// written, and the log says where it could not go.
TEST(HostRuns, Door32SysWithoutAWayBackIsNotWritten) {
  sim::Door32Sys d;
  d.alias = "Ada Lovelace";
  d.speed = "2400";
  d.comm_type = "1";  // on the BBS's modem: the callback goes out on it
  HostRun w("DOOR32.SYS", sim::door32_sys(d));
  EXPECT_EQ(w.run_host(), 0);
  EXPECT_EQ(w.why(), EndReason::upgrade_not_written);
  EXPECT_NE(w.log().find("Validation successful, but DOOR32.SYS could not be updated: the BBS "
                         "does not read it back (give the door --on-validated or --moduser-dat)"),
            std::string::npos)
      << w.log();
  EXPECT_FALSE(w.dir.exists("MODUSER.DAT"));
}

// WWIV: CHAIN.TXT, and the sysop's wwivutil line run with the caller's user number.
TEST(HostRuns, WwivChainTxtRunsTheCommandWithTheUserNumber) {
  for (int status : {0, 3}) {
    SCOPED_TRACE(status);
    sim::ChainTxt c;
    c.alias = "Ada Lovelace";
    c.speed = "2400";
    HostRun w("CHAIN.TXT", sim::chain_txt(c));
    w.runner.status = status;
    w.setup().options.on_validated = "wwivutil users asv --user={user} --asv=2";
    EXPECT_EQ(w.run_host(), 0);
    ASSERT_EQ(w.runner.runs.size(), 1u);
    EXPECT_EQ(w.runner.runs[0],
              (std::vector<std::string>{"wwivutil", "users", "asv", "--user=17", "--asv=2"}));
    const std::string outcome =
        "--on-validated wwivutil exited with status " + std::to_string(status);
    EXPECT_NE(w.out.reports.find("rellavox: " + outcome), std::string::npos);
    if (status == 0) {
      EXPECT_EQ(w.why(), EndReason::validated);
      EXPECT_NE(w.log().find("Validation successful, access upgraded.\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(w.why(), EndReason::upgrade_not_written);
      EXPECT_NE(w.log().find("Validation successful, but the BBS could not be updated: the "
                             "--on-validated command exited with status 3\r\n"),
                std::string::npos)
          << w.log();
    }
    const std::string history = w.dir.read("RELLAVOX.HIS");
    EXPECT_NE(history.find(outcome), std::string::npos) << history;
  }
}

// The caller's name from a drop file, hostile as it may be, reaches the program as one
// argument (EXITINFO.BBS's name field can hold any byte, a line end included).
TEST(HostRuns, HostileNameIsOneWholeArgument) {
  const std::string hostile = "Ada \"$(touch x)\";'q'\nrm -rf /";
  CallbackWorld w;
  RecordingRunner runner;
  w.setup().command_runner = &runner;
  w.node.drop.user.name = hostile;
  w.node.users.clear();
  w.setup().options.on_validated = "/usr/bin/bbs-upgrade --name {name} --level={level}";
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  w.caller_types_the_password();
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0],
            (std::vector<std::string>{"/usr/bin/bbs-upgrade", "--name", hostile, "--level=50"}));
  EXPECT_EQ(w.changed_drop_bytes(), (std::vector<std::size_t>{361, 373})) << "EXITINFO.BBS as well";
}

// ENiGMA½: its DOOR.SYS holds no number, so the numbers come from the user base the sysop
// names; oputil.js puts the user in a group, found by the user number of line 26.
TEST(HostRuns, EnigmaDoorSysTakesTheNumbersFromTheUserBaseAndRunsOputil) {
  sim::HostCaller ada;
  const std::string before = sim::enigma_door_sys(ada);
  HostRun w("DOOR.SYS", before);
  w.setup().options.user_base = "callers.bbs";
  w.setup().options.on_validated = "/enigma-bbs/oputil.js user group {user} +validated";
  w.node_users_bbs = false;
  w.host_files.push_back({"callers.bbs", [] {
                            const auto bytes = sim::users_bbs(
                                {{"Grace Hopper", "", "415-555-0101", "", 0, {}, 30},
                                 {"Ada Lovelace", "", "217-555-1234", "312-555-9876", 0, {}, 10}});
                            return std::string(bytes.begin(), bytes.end());
                          }()});
  EXPECT_EQ(w.run_host(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);
  ASSERT_EQ(w.runner.runs.size(), 1u);
  EXPECT_EQ(w.runner.runs[0], (std::vector<std::string>{"/enigma-bbs/oputil.js", "user", "group",
                                                        "17", "+validated"}));
  EXPECT_EQ(w.modem_lines().back(), "ATDT555-1234") << "the home number of the user base";
  // The level on line 15 as well (ENiGMA½ deletes the file unread); the conferences on
  // line 23 stay.
  expect_only_level_and_flags_changed(before, w.dir.read("DOOR.SYS"), "50", "");
  EXPECT_NE(w.log().find(kUpgraded), std::string::npos) << w.log();
}

// Hosts that read nothing back: the sysop's command gets the upgrade. The door finds its
// drop file among all the host writes (the folder given as the host passes it), rewrites
// only that file's level, and leaves the host's other files as they were written.
struct NoWayBackHost {
  const char* what;
  HostFiles files;
  std::string drop_folder;  // -D, as the host's command line passes it ("": the node's)
  std::string read;         // the drop file the door reads, whose level it rewrites ("": none)
  std::string command;
  std::vector<std::string> argv;
};

std::vector<NoWayBackHost> no_way_back_hosts() {
  const sim::HostCaller ada;
  sim::Door32Sys mystic;
  mystic.bbs = "Mystic BBS";
  mystic.alias = "Ada Lovelace";
  mystic.speed = "2400";
  mystic.level = "10";
  mystic.comm_type = "1";  // on the BBS's modem: the callback goes out on it
  return {
      {"Mystic: DOOR32.SYS, the numbers from the node's USERS.BBS",
       {{"DOOR32.SYS", sim::door32_sys(mystic)}},
       "",
       "",
       "/usr/local/bin/mystic-upgrade {name} {level} {flags}",
       {"/usr/local/bin/mystic-upgrade", "Ada Lovelace", "50", "A"}},
      {"MBSE: door.sys, door32.sys and dorinfo1.def in the user's home folder",
       {{"users/ada/door.sys", sim::mbse_door_sys(ada)},
        {"users/ada/door32.sys", sim::mbse_door32_sys(ada)},
        {"users/ada/dorinfo1.def", sim::mbse_dorinfo1_def(ada)}},
       "users/ada",
       "users/ada/door.sys",
       "/opt/mbse/bin/set-level {user} {level}",
       {"/opt/mbse/bin/set-level", "17", "50"}},
      {"Maximus NG: all four in the node's temporary folder",
       {{"tmp/node01/Dorinfo1.Def", sim::maximus_dorinfo1_def(ada)},
        {"tmp/node01/Door.Sys", sim::maximus_door_sys(ada)},
        {"tmp/node01/Chain.Txt", sim::maximus_chain_txt(ada)},
        {"tmp/node01/door32.sys", sim::maximus_door32_sys(ada)}},
       "tmp/node01",
       "tmp/node01/Door.Sys",
       "/opt/maximus/bin/set-priv --name={name} {level}",
       {"/opt/maximus/bin/set-priv", "--name=Ada Lovelace", "50"}},
  };
}

TEST(HostRuns, HostsWithoutAWayBackRunTheCommand) {
  for (const NoWayBackHost& h : no_way_back_hosts()) {
    SCOPED_TRACE(h.what);
    HostRun w(h.files);
    if (!h.drop_folder.empty()) w.setup().options.drop_file = w.dir / h.drop_folder;
    w.setup().options.on_validated = h.command;
    EXPECT_EQ(w.run_host(), 0);
    EXPECT_EQ(w.why(), EndReason::validated);
    ASSERT_EQ(w.runner.runs.size(), 1u);
    EXPECT_EQ(w.runner.runs[0], h.argv);
    EXPECT_EQ(w.modem_lines().back(), "ATDT555-1234");
    w.expect_untouched_but(h.read);
    if (!h.read.empty()) {
      const auto written = std::find_if(h.files.begin(), h.files.end(),
                                        [&](const auto& f) { return f.first == h.read; });
      expect_only_level_and_flags_changed(written->second, w.dir.read(h.read), "50", "");
    }
    EXPECT_FALSE(w.dir.exists("MODUSER.DAT"));
    EXPECT_NE(w.log().find(kUpgraded), std::string::npos) << w.log();
  }
}

}  // namespace
}  // namespace rv::test
