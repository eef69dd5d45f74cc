// The password check, the level and flag upgrade and the farewell, for a caller who has
// been called back (the line is up, the door is past the dial).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "door/sim/scripted_caller.h"
#include "harness/door_harness.h"
#include "support/bbs_files.h"
#include "support/case_name.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

const char* kPrompt = "\n\r\n\r   Please enter the PASSWORD? ";

struct CalledBack : RemoteCaller {
  CalledBack() {
    line->set_peer(&caller);
    setup().verdicts.number_class = {NumberClass::local, NumberClass::local};
    setup().config.val_sec = 50;
    set_text(setup().config.val_flag[0], "X???????");
    setup().caller.level = 10;
    setup().caller.flags = {0x02, 0, 0, 0};
    setup().password = {'K', 'W', 'Q', 'Z', '\0', '\0'};
    setup().callers_call_dropped = true;  // the call is the callback's
    DropFile f;
    f.user.security = 10;
    f.user.flags[0] = 0x02;
    original = drop_file_bytes(f);
    dir.write("EXITINFO.BBS", original);
  }
  // The caller types each entry after the prompt.
  void types(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) caller.on("Please enter the PASSWORD? ", e, 1500);
  }
  std::optional<RunEnd> check() {
    return end_of(door(), [&] { door().check_password(); });
  }
  std::vector<std::uint8_t> drop_file() const {
    std::string s = dir.read("EXITINFO.BBS");
    return {s.begin(), s.end()};
  }
  // Offsets whose bytes differ from the file as the BBS wrote it.
  std::vector<std::size_t> changed() const {
    std::vector<std::size_t> offsets;
    auto now = drop_file();
    for (std::size_t i = 0; i < now.size() && i < original.size(); ++i)
      if (now[i] != original[i]) offsets.push_back(i);
    return offsets;
  }
  ScriptedCaller caller;
  std::vector<std::uint8_t> original;
};

struct EntryCase {
  const char* name;
  std::vector<std::string> entries;
  int errors;  // "Password Error Try #" lines before the outcome
  bool accepted;
};
void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}

class Entries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entries, FirstFourCharactersDecideIgnoringCase) {
  const EntryCase& c = GetParam();
  CalledBack b;
  b.types(c.entries);
  auto end = b.check();
  ASSERT_TRUE(end);
  std::string expected_log;
  for (int k = 0; k < c.errors; ++k)
    expected_log += "Password Error Try #" + std::to_string(k) + "\r\n";
  if (c.accepted) {
    EXPECT_EQ(end->why, EndReason::validated);
    expected_log += "Validation successful, access upgraded.\r\n";
    EXPECT_EQ(b.changed(), (std::vector<std::size_t>{361, 373}));
    EXPECT_EQ(b.drop_file()[361], 0x03);  // bit 0 set, bit 1 kept
    EXPECT_EQ(b.drop_file()[373], 50);
    EXPECT_EQ(b.drop_file()[374], 0);
    EXPECT_TRUE(
        b.line->sent().ends_with("\n\r\n\rPassword correct.\n\r\n\rUpdating access....\n\r"
                                 "\n\rReturning you to the BBS......\n\r"));
  } else {
    EXPECT_EQ(end->why, EndReason::password_failed);
    expected_log += "Password failure.\r\n";
    EXPECT_TRUE(b.changed().empty());
    EXPECT_TRUE(
        b.line->sent().ends_with(std::string(kPrompt) + "\n\rReturning you to the BBS......\n\r"));
  }
  EXPECT_EQ(b.log(), expected_log);
  EXPECT_EQ(b.caller.received().find('K'), std::string::npos) << "nothing is echoed";
}

INSTANTIATE_TEST_SUITE_P(
    Password, Entries,
    ::testing::Values(
        EntryCase{"UpperCase", {"KWQZ\r"}, 0, true}, EntryCase{"LowerCase", {"kwqz\r"}, 0, true},
        EntryCase{"FifthCharacterIgnored", {"KwQz9\r"}, 0, true},
        EntryCase{"ThreeLettersNeverMatch", {"KWQ\r", "KWQZ\r"}, 1, true},
        EntryCase{"BackspaceIsAStoredByte", {"KWX\bZ\r", "KWQZ\r"}, 1, true},
        EntryCase{"ThirdTryCounts", {"x\r", "y\r", "KWQZ\r"}, 2, true},
        EntryCase{"ThreeWrong", {"AAAA\r", "\r", "KWQ\r"}, 3, false},
        EntryCase{"HundredBytesEndAnEntry", {std::string(99, 'A') + "KWQZ\r", "KWQZ\r"}, 1, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The caller pauses two minutes inside the entry: the door warns and the
// letters typed before the pause still count.
TEST(CheckPassword, PauseMidEntryKeepsWhatWasTyped) {
  CalledBack b;
  b.caller.on("Please enter the PASSWORD? ", "KW", 1000);
  b.caller.on("Hey!!  Where are you ???", "QZ\r", 3000);
  auto end = b.check();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::validated);
  EXPECT_EQ(b.log(), "Validation successful, access upgraded.\r\n");
}

TEST(CheckPassword, LevelIsNeverLoweredAndComparesUnsigned) {
  struct Case {
    std::uint16_t secure;
    std::int16_t val_sec;
    std::uint16_t expected;
  };
  for (Case c : {Case{50, 20, 50}, Case{10, 20, 20}, Case{300, 255, 300}, Case{65000, -1, 65535}}) {
    CalledBack b;
    b.setup().caller.level = c.secure;
    b.setup().config.val_sec = c.val_sec;
    b.types({"KWQZ\r"});
    b.check();
    EXPECT_EQ(b.door().caller().level, c.expected) << c.secure << " " << c.val_sec;
    const auto file = b.drop_file();
    EXPECT_EQ(file[373] | (file[374] << 8), c.expected);
  }
}

TEST(CheckPassword, LongDistanceFarewellHangsUpAfterThreeWrongTries) {
  CalledBack b;
  b.setup().config.ld = 1;
  b.setup().verdicts.number_class = {NumberClass::long_distance, NumberClass::long_distance};
  b.types({"A\r", "B\r", "C\r"});
  b.caller.on("terminated.", "", 100, true);  // the caller's modem goes with DTR
  auto end = b.check();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::password_failed);
  EXPECT_TRUE(b.line->sent().ends_with(
      "\n\rTo preserve the sysop's phonebill, this call is being\n\rterminated."));
  EXPECT_EQ(b.line->control_changes().size(), 2u) << "the door hung up";
}

// The BBS cannot see the new access: the log says why, the caller is told, and the run
// does not end as a validation.
TEST(CheckPassword, DropFileThatCannotBeWrittenIsSaidSo) {
  CalledBack b;
  b.dir.write("EXITINFO.BBS", std::string(100, 'x'));  // too short for the fields
  b.types({"KWQZ\r"});
  auto end = b.check();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::upgrade_not_written);
  EXPECT_EQ(b.log(),
            "Validation successful, but EXITINFO.BBS could not be updated: the file is too "
            "short to hold the flags and the level\r\n");
  EXPECT_NE(b.line->sent().find("Your access could not be updated.  Please contact the sysop."),
            std::string::npos);
}

// A write-back that fails on the disk: the same farewell, the reason in the log, and the
// drop file as the BBS wrote it.
TEST(CheckPassword, WriteErrorOnTheDropFileIsLoggedWithItsReason) {
  CalledBack b;
  test::FaultyFileOps ops;
  ops.fail(test::FileCall::write, 1, ENOSPC);
  b.setup().files = &ops;
  b.types({"KWQZ\r"});
  auto end = b.check();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::upgrade_not_written);
  EXPECT_EQ(b.log(),
            "Validation successful, but EXITINFO.BBS could not be updated: write failed: No "
            "space left on device\r\n");
  EXPECT_NE(b.line->sent().find("Your access could not be updated.  Please contact the sysop."),
            std::string::npos);
  EXPECT_TRUE(b.changed().empty());
}

// The BBS put another drop file in place while the door waited: the upgrade goes into
// neither file, and the log says why.
TEST(CheckPassword, DropFileReplacedDuringTheRunIsNotWrittenAndTheLogSaysWhy) {
  CalledBack b;
  b.door().read_drop_file();
  DropFile other;
  other.user.name = "Grace Hopper";
  other.user.security = 10;
  const auto others = drop_file_bytes(other);
  b.dir.write("EXITINFO.NEW", others);
  std::filesystem::rename(b.dir / "EXITINFO.NEW", b.dir / "EXITINFO.BBS");
  b.types({"KWQZ\r"});
  auto end = b.check();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::upgrade_not_written);
  EXPECT_EQ(b.log(),
            "Validation successful, but EXITINFO.BBS could not be updated: another file was put "
            "in its place during the run\r\n");
  EXPECT_NE(b.line->sent().find("Your access could not be updated.  Please contact the sysop."),
            std::string::npos);
  EXPECT_EQ(b.drop_file(), others);
}

TEST(CheckPassword, LocalEscDuringThePromptRunsTheFarewellWithoutUpgrade) {
  CalledBack b;
  b.keyboard.type("\x1b", 2000);
  auto end = b.check();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::local_esc);
  EXPECT_TRUE(
      b.line->sent().ends_with(std::string(kPrompt) + "\n\rReturning you to the BBS......\n\r"));
  EXPECT_TRUE(b.changed().empty());
  EXPECT_EQ(b.log(), "");
}

// --- flag_up

TEST(FlagUp, EachMaskByteGovernsItsBitFirstByteLowest) {
  struct Case {
    std::string mask;  // up to ten bytes, NULs included
    std::uint8_t before, after;
  };
  const Case cases[] = {
      {"X-?????X", 0x02, 0x81},
      {"xxxxxxxx", 0x00, 0xFF},
      {"--------", 0xFF, 0x00},
      {"????????", 0x5A, 0x5A},
      {std::string("X-\0X-\0\0x", 8), 0x02, 0x89},  // a NUL leaves its bit, the rest count
      {"X", 0x00, 0x01},
      {"AB-Xz   ", 0x0F, 0x0B},
  };
  for (const Case& c : cases) {
    RemoteCaller h;
    for (std::size_t set = 0; set < 4; ++set) {
      h.setup().config.val_flag[set].fill('\0');
      for (std::size_t i = 0; i < c.mask.size(); ++i) h.setup().config.val_flag[set][i] = c.mask[i];
    }
    h.setup().caller.flags = {c.before, c.before, c.before, c.before};
    h.door().raise_flags();
    for (std::size_t set = 0; set < 4; ++set)
      EXPECT_EQ(h.door().caller().flags[set], c.after) << "set " << set << " mask " << c.mask;
  }
}

}  // namespace
}  // namespace rv::test
