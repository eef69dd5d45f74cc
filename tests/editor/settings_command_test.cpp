// rellset --show and --set over a node directory, in process: what they print, which file
// they reach, what they write and what they leave alone; and how the command line is told
// apart into options, settings and the directory.
#include "editor/settings_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "editor/command_line.h"
#include "editor/support/editor_harness.h"

namespace rv::test {
namespace {

FileWriter atomic_writer(int* writes = nullptr) {
  return [writes](const std::filesystem::path& p, std::span<const std::uint8_t> b) {
    if (writes) ++*writes;
    return write_file_atomically(p, b);
  };
}

int set(const TempDir& dir, std::vector<std::string> settings, StringStdOut& out,
        const FileWriter& writer = atomic_writer()) {
  return set_config(dir.path(), settings, out, writer);
}

TEST(SettingsCommandTest, SetOnANodeWithoutAFileMakesItAsTheFormWould) {
  TempDir dir;
  StringStdOut out;
  EXPECT_EQ(set(dir, {"COM Port=3", "Hangup String=ATH0"}, out), 0);
  DoorConfig want;
  want.port = 3;
  set_text(want.hang_string, "ATH0");
  EXPECT_EQ(dir.read("rellavox.cfg"), bytes_of(want));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"rellavox.cfg"});
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(out.reports, "rellset: made " + (dir / "rellavox.cfg").string() + "\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "rellavox.cfg").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0660 & ~mask);
}

TEST(SettingsCommandTest, SetChangesTheFileUnderTheSpellingItHas) {
  TempDir dir;
  DoorConfig before;
  before.port = 1;
  set_text(before.log_file, "node.log");
  const std::string bytes = bytes_of(before);
  dir.write("RELLAVOX.CFG", bytes);
  StringStdOut out;
  EXPECT_EQ(set(dir, {"Allow LD?=YES"}, out), 0);
  DoorConfig want = before;
  want.ld = 1;
  EXPECT_EQ(dir.read("RELLAVOX.CFG"), bytes_of(want));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"RELLAVOX.CFG"});
  EXPECT_EQ(out.reports, "");

  // With a second spelling beside it, the one the door reads is changed, and that is said.
  dir.write("rellavox.cfg", bytes);
  StringStdOut again;
  EXPECT_EQ(set(dir, {"Allow LD?=NO"}, again), 0);
  EXPECT_EQ(dir.read("RELLAVOX.CFG"), bytes);
  EXPECT_EQ(again.reports,
            "rellset: RELLAVOX.CFG and rellavox.cfg are both here: using "
            "RELLAVOX.CFG\n");
}

TEST(SettingsCommandTest, ARefusedSettingWritesNothingAndSaysWhy) {
  TempDir dir;
  DoorConfig before;
  before.port = 1;
  std::string bytes = bytes_of(before) + "tail";  // a longer file stays as it is, too
  dir.write("rellavox.cfg", bytes);
  StringStdOut out;
  int writes = 0;
  EXPECT_EQ(set(dir, {"COM Port=2", "COM Port=100"}, out, atomic_writer(&writes)), 1);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(dir.read("rellavox.cfg"), bytes);
  EXPECT_EQ(out.reports,
            "rellset: COM Port=100: 3 characters: the field takes at most 2\n"
            "rellset: nothing was saved: " +
                (dir / "rellavox.cfg").string() + " is as it was\n");

  TempDir empty;
  StringStdOut none;
  EXPECT_EQ(set(empty, {"Allow LD?=perhaps"}, none), 1);
  EXPECT_EQ(empty.entries(), std::vector<std::string>{});
  EXPECT_EQ(none.reports,
            "rellset: Allow LD?=perhaps: neither YES nor NO\n"
            "rellset: nothing was saved: no rellavox.cfg was made\n");
}

TEST(SettingsCommandTest, AFailedWriteIsReportedAndFails) {
  TempDir dir;
  dir.write("rellavox.cfg", std::string(652, '\0'));
  StringStdOut out;
  auto failing = [](const std::filesystem::path&, std::span<const std::uint8_t>) {
    return ReplaceResult{"cannot write rellavox.cfg.tmp: No space left on device"};
  };
  EXPECT_EQ(set(dir, {"COM Port=1"}, out, failing), 1);
  EXPECT_EQ(out.reports,
            "rellset: not saved: cannot write rellavox.cfg.tmp: No space left on "
            "device\n");
  auto unflushed = [](const std::filesystem::path&, std::span<const std::uint8_t>) {
    return ReplaceResult{"cannot flush the directory: Input/output error", true};
  };
  StringStdOut out2;
  EXPECT_EQ(set(dir, {"COM Port=1"}, out2, unflushed), 1);
  EXPECT_EQ(out2.reports,
            "rellset: saved, not flushed: cannot flush the directory: "
            "Input/output error\n");
}

TEST(SettingsCommandTest, ShowPrintsTheLinesAndOnlyThem) {
  TempDir dir;
  DoorConfig c;
  c.port = 2;
  set_text(c.pcp_pass, "pw");
  dir.write("Rellavox.Cfg", bytes_of(c));
  StringStdOut out;
  EXPECT_EQ(show_config(dir.path(), false, out), 0);
  EXPECT_TRUE(out.text.starts_with("COM Port=2\nAllow LD?=NO\n")) << out.text;
  EXPECT_NE(out.text.find("\nPC Pursuit Password=(hidden; --show-secrets shows it)\n"),
            std::string::npos);
  EXPECT_EQ(out.text.find("pw\n"), std::string::npos);
  EXPECT_EQ(out.reports, "");
  StringStdOut secret;
  EXPECT_EQ(show_config(dir.path(), true, secret), 0);
  EXPECT_NE(secret.text.find("\nPC Pursuit Password=pw\n"), std::string::npos);
}

TEST(SettingsCommandTest, ShowAndSetRefuseWhatIsNoConfiguration) {
  TempDir dir;
  const std::string d = dir.path().string();
  struct Case {
    std::string why;
    std::function<void()> make;
    bool set_too;  // --set refuses it as well (it makes a missing file)
  } cases[] = {
      {"rellset: " + d +
           " holds no RELLAVOX.CFG (in any letter case): make one with rellset, "
           "or rellset --set",
       [] {}, false},
      {"rellset: " + d + "/rellavox.cfg is not a regular file",
       [&dir] { std::filesystem::create_directory(dir / "rellavox.cfg"); }, true},
  };
  for (const Case& c : cases) {
    c.make();
    StringStdOut out;
    EXPECT_EQ(show_config(dir.path(), false, out), 1);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(out.reports, c.why + "\n");
    if (c.set_too) {
      StringStdOut set_out;
      EXPECT_EQ(set(dir, {"COM Port=1"}, set_out), 1);
      EXPECT_EQ(set_out.reports, c.why + "\n");
    }
  }
  StringStdOut out;
  EXPECT_EQ(show_config(dir / "nowhere", false, out), 1);
  EXPECT_EQ(out.reports, "rellset: " + (dir / "nowhere").string() + " is not a directory\n");
}

struct ArgsCase {
  std::vector<std::string_view> args;
  EditorCommand::Mode mode;
  std::string dir;
  std::vector<std::string> settings;
  bool secrets;
  std::string error;
};

TEST(CommandLineTest, OptionsSettingsAndTheDirectoryAreToldApart) {
  using M = EditorCommand::Mode;
  const ArgsCase cases[] = {
      {{}, M::form, ".", {}, false, ""},
      {{"--show"}, M::show, ".", {}, false, ""},
      {{"--show", "/bbs/node1"}, M::show, "/bbs/node1", {}, false, ""},
      {{"/bbs/node1", "--show-secrets"}, M::show, "/bbs/node1", {}, true, ""},
      {{"--show", "--show-secrets"}, M::show, ".", {}, true, ""},
      {{"--set", "COM Port=1", "Log=a=b"}, M::set, ".", {"COM Port=1", "Log=a=b"}, false, ""},
      {{"--set", "COM Port=1", "/bbs/node 2"}, M::set, "/bbs/node 2", {"COM Port=1"}, false, ""},
      {{"--bogus"}, M::bad, ".", {}, false, "unknown argument '--bogus'"},
      {{"node1"}, M::bad, ".", {}, false, "unknown argument 'node1'"},
      {{"--show", "a", "b"}, M::bad, ".", {}, false, "--show takes one directory at most"},
      {{"--show", "--set", "COM Port=1"},
       M::bad,
       ".",
       {},
       false,
       "--show and --set do not go together"},
      {{"--set"}, M::bad, ".", {}, false, "--set needs at least one LABEL=VALUE"},
      {{"--set", "/bbs/node1"}, M::bad, ".", {}, false, "--set needs at least one LABEL=VALUE"},
      {{"--set", "COM Port 1", "Log=x"},
       M::bad,
       ".",
       {},
       false,
       "'COM Port 1' is no LABEL=VALUE, and only the last argument may be the directory"},
      {{"--set", "Log=x", "\x1b[2J"}, M::set, "\x1b[2J", {"Log=x"}, false, ""},
      {{"\x1b[2J"}, M::bad, ".", {}, false, "unknown argument '\\e[2J'"},
  };
  for (const ArgsCase& c : cases) {
    const EditorCommand cmd = parse_editor_command(c.args);
    std::string name;
    for (auto a : c.args) name += std::string(a) + " ";
    EXPECT_EQ(cmd.mode, c.mode) << name;
    EXPECT_EQ(cmd.error, c.error) << name;
    if (c.mode == M::bad) continue;
    EXPECT_EQ(cmd.dir, c.dir) << name;
    EXPECT_EQ(cmd.settings, c.settings) << name;
    EXPECT_EQ(cmd.show_secrets, c.secrets) << name;
  }
}

}  // namespace
}  // namespace rv::test
