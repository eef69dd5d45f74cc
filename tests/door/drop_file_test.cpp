// Reading the drop file (extract) and writing the new level and flags back
// (update_external).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "harness/door_harness.h"
#include "support/bbs_files.h"
#include "support/case_name.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

// The base record the tests start from, changing just the fields they are about. The four flag
// bytes differ from each other so that a swapped pair would show, 0x08 is the ANSI bit, and 90
// minutes splits into 1 hour 30.
DropFile typical_caller() {
  DropFile f;
  f.baud = 2400;
  f.user.name = "Ada Lovelace";
  f.user.city = "London, UK";
  f.user.home_phone = "415-555-1234";
  f.user.data_phone = "555-9876";
  f.user.attributes = 0x08;
  f.user.flags[0] = 0x11;
  f.user.flags[1] = 0x22;
  f.user.flags[2] = 0x33;
  f.user.flags[3] = 0x44;
  f.user.security = 20;
  f.login_time = "07:05";
  f.time_limit = 90;
  return f;
}

TEST(ReadDropFile, ReadsEveryFieldOfTheBbsDropFile) {
  DoorHarness h;
  auto bytes = drop_file_bytes(typical_caller());
  // Pins the record's length, since tests below cut the file at fixed sizes, patch bytes at fixed
  // offsets and overwrite 702 bytes in place.
  ASSERT_EQ(bytes.size(), 702u);
  h.dir.write("EXITINFO.BBS", bytes);
  test::FaultyFileOps ops;  // no fault: it counts the descriptors
  h.setup().files = &ops;
  h.door().read_drop_file();
  Door& d = h.door();
  EXPECT_EQ(d.caller().baud, 2400);
  EXPECT_EQ(text_of(d.caller().name), "Ada Lovelace");
  EXPECT_EQ(text_of(d.caller().city), "London, UK");
  EXPECT_EQ(text_of(d.caller().numbers[0].typed), "415-555-1234");
  EXPECT_EQ(text_of(d.caller().numbers[1].typed), "555-9876");
  EXPECT_TRUE(d.caller().ansi);  // attribute bit 0x08
  EXPECT_EQ(d.caller().flags, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(d.caller().level, 20);
  EXPECT_EQ(d.caller().log_hour, 7);
  EXPECT_EQ(d.caller().log_min, 5);
  EXPECT_EQ(d.caller().limit_hour, 1);  // 90 minutes
  EXPECT_EQ(d.caller().limit_min, 30);
  EXPECT_EQ(ops.open_descriptors(), 0);  // closed again
}

// The file is written in small letters while the door's messages name it in capitals, so on a file
// system that tells the cases apart an exact lookup would miss it.
TEST(ReadDropFile, FindsTheDropFileWhateverItsLetterCase) {
  DoorHarness h;
  h.dir.write("exitinfo.bbs", drop_file_bytes(typical_caller()));
  h.door().read_drop_file();
  EXPECT_EQ(text_of(h.door().caller().name), "Ada Lovelace");
}

TEST(ReadDropFile, MissingDropFileEndsTheRunWithItsMessage) {
  DoorHarness h;
  // call gives the exit code of a run that ended inside it. A missing drop file ends the run with
  // 0, and the message goes to the door's own output, with nothing sent down the caller's line.
  EXPECT_EQ(h.call([&] { h.door().read_drop_file(); }), 0);
  EXPECT_EQ(h.out.text, "\n\nEXITINFO.BBS file not found, Aborting....\n");
  EXPECT_EQ(h.line->sent(), "");
}

// A speed of 0 is kept as it is. 40000 is above 32767 and would turn negative in a signed 16-bit
// word. 0xF7 has each attribute bit set except 0x08, so ANSI must come from that one bit.
TEST(ReadDropFile, LocalCallerAndHighLevel) {
  DoorHarness h;
  DropFile f = typical_caller();
  f.baud = 0;
  f.user.security = 40000;
  f.user.attributes = 0xF7;
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  EXPECT_EQ(h.door().caller().baud, 0);
  EXPECT_EQ(h.door().caller().level, 40000);
  EXPECT_FALSE(h.door().caller().ansi);
}

struct LimitCase {
  std::uint16_t minutes;
  int hours, rest;
};
// googletest finds this function by its name and uses it to print the parameter, in place of a
// dump of its bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.minutes << " minutes";
}
class TimeLimit : public ::testing::TestWithParam<LimitCase> {};
// The limit is a 16-bit count of minutes, split by 60. 1440 gives 24 hours and isn't wrapped to a
// new day, and the largest word, 65535, gives 1092 hours (65520 minutes) and 15 minutes.
TEST_P(TimeLimit, SplitsIntoHoursAndMinutes) {
  DoorHarness h;
  DropFile f = typical_caller();
  f.time_limit = GetParam().minutes;
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  EXPECT_EQ(h.door().caller().limit_hour, GetParam().hours);
  EXPECT_EQ(h.door().caller().limit_min, GetParam().rest);
}
// clang-format off: one case a row
INSTANTIATE_TEST_SUITE_P(Cases, TimeLimit,
                         ::testing::Values(LimitCase{.minutes = 90, .hours = 1, .rest = 30},
                                           LimitCase{.minutes = 0, .hours = 0, .rest = 0},
                                           LimitCase{.minutes = 1440, .hours = 24, .rest = 0},
                                           LimitCase{.minutes = 65535, .hours = 1092, .rest = 15}),
                         PrintedName());
// clang-format on

struct LoginCase {
  // The login time as it stands in the file, with the hour and minute expected from its two pairs
  // of characters.
  const char* text;
  int hour, minute;
};
void PrintTo(const LoginCase& c, std::ostream* os) {
  *os << printable(c.text);
}
class LoginTime : public ::testing::TestWithParam<LoginCase> {};
// A pair's value comes from the digits before its first character that isn't one, so a damaged
// time gives a number and doesn't end the run.
TEST_P(LoginTime, ReadsTwoDigitPairs) {
  DoorHarness h;
  DropFile f = typical_caller();
  f.login_time = GetParam().text;
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  EXPECT_EQ(h.door().caller().log_hour, GetParam().hour);
  EXPECT_EQ(h.door().caller().log_min, GetParam().minute);
}
// "1a" stops after the 1 and gives 1, and "5x" gives 5. " 7" gives 0, because a leading blank
// isn't skipped, and "-3" gives 0, because a sign isn't taken.
INSTANTIATE_TEST_SUITE_P(Cases, LoginTime,
                         ::testing::Values(LoginCase{"07:05", 7, 5}, LoginCase{"23:59", 23, 59},
                                           LoginCase{" 7:5x", 0, 5}, LoginCase{"1a:-3", 1, 0},
                                           LoginCase{"ab:cd", 0, 0}),
                         PrintedName());

TEST(ReadDropFile, NameOfLengthZeroAndOfFullLength) {
  DoorHarness h;
  DropFile f = typical_caller();
  // An empty name is a valid record: the length byte is 0 and the text comes out empty.
  f.user.name = "";
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  EXPECT_EQ(text_of(h.door().caller().name), "");

  // 35 characters fill the name field to its end. The same door reads again, so the second read
  // must replace what the first one left.
  f.user.name = std::string(35, 'N');
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  EXPECT_EQ(text_of(h.door().caller().name), std::string(35, 'N'));
}

// A length byte larger than its field takes no more than the field: the next field's
// bytes never join the text.
TEST(ReadDropFile, OversizeLengthBytesStopAtTheirField) {
  DoorHarness h;
  DropFile f = typical_caller();
  // The name, city and phone texts fill their fields exactly (35, 25, 12 and 12 characters), so a
  // length cut back to the field gives the whole text, and one character too many would show.
  f.user.name = std::string(35, 'N');
  f.user.city = std::string(25, 'C');
  f.user.home_phone = "703-555-0100";
  f.user.data_phone = "212-555-0199";
  auto bytes = drop_file_bytes(f);
  // These are the length bytes, each directly before its text. The name's 35 characters run from
  // 242 to 276, so the city's length byte at 277 is the next byte. The home number's 12 run from
  // 320 to 331, with the data number's length byte at 332. 13 is the smallest length that is too
  // large for a phone field.
  bytes[241] = 255;   // name
  bytes[277] = 200;   // city
  bytes[319] = 0xFF;  // home phone
  bytes[332] = 13;    // data phone
  h.dir.write("EXITINFO.BBS", bytes);
  h.door().read_drop_file();
  Door& d = h.door();
  EXPECT_EQ(text_of(d.caller().name), std::string(35, 'N'));
  EXPECT_EQ(text_of(d.caller().city), std::string(25, 'C'));
  EXPECT_EQ(text_of(d.caller().numbers[0].typed), "703-555-0100");
  EXPECT_EQ(text_of(d.caller().numbers[1].typed), "212-555-0199");
  // Number 1 splits as typed, not with the data number's digits run on.
  EXPECT_TRUE(d.caller().numbers[0].good);
  // 7035550100 splits into 703, 555 and 0100, and the last group is held as a number, hence 100.
  EXPECT_EQ(d.caller().numbers[0].area, 703);
  EXPECT_EQ(d.caller().numbers[0].pref, 555);
  EXPECT_EQ(d.caller().numbers[0].suff, 100);
}

TEST(ReadDropFile, ShortFileReadsMissingFieldsAsZeroOrEmpty) {
  DoorHarness h;
  DropFile f = typical_caller();
  // The city field starts with its length byte at 277 and would run to 302. Its ten characters end
  // at 287, inside the 300 bytes, so the text is still read whole although its field is cut.
  f.size = 300;  // ends inside the city; no phones, flags, level, time
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  Door& d = h.door();
  EXPECT_EQ(d.caller().baud, 2400);
  EXPECT_EQ(text_of(d.caller().name), "Ada Lovelace");
  EXPECT_EQ(text_of(d.caller().city), "London, UK");
  EXPECT_EQ(text_of(d.caller().numbers[0].typed), "");
  // An empty number isn't usable, so the missing phone field can't be taken for one to call.
  EXPECT_FALSE(d.caller().numbers[0].good);
  EXPECT_FALSE(d.caller().ansi);
  EXPECT_EQ(d.caller().flags, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(d.caller().level, 0);
  EXPECT_EQ(d.caller().log_hour, 0);
  EXPECT_EQ(d.caller().limit_hour, 0);
  EXPECT_EQ(d.caller().limit_min, 0);
}

TEST(ReadDropFile, FileEndingInsideTheNameReadsItAsEmpty) {
  DoorHarness h;
  DropFile f = typical_caller();
  // Here the text itself is cut, at offsets 242 to 246, and the result is an empty name, not a
  // piece of one. The city lies wholly past the end and is empty as well.
  f.size = 247;  // length byte 12, then only "Ada L"
  h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  h.door().read_drop_file();
  EXPECT_EQ(text_of(h.door().caller().name), "");
  EXPECT_EQ(text_of(h.door().caller().city), "");
}

// A word only partly inside a short file reads as 0, never as its low byte.
TEST(ReadDropFile, WordCutByTheEndOfTheFileReadsAsZero) {
  {
    DoorHarness h;
    // 2400 is 0x0960. Taking the lone byte 0x60 would give a speed of 96 and make the caller look
    // like a remote one.
    h.dir.write("EXITINFO.BBS", std::string(1, '\x60'));  // the low byte of 2400
    h.door().read_drop_file();
    EXPECT_EQ(h.door().caller().baud, 0);  // a local caller, as with no speed at all
  }
  {
    DoorHarness h;
    DropFile f = typical_caller();
    // The level lies at offsets 373 and 374, so a file of 374 bytes ends between its two halves.
    // The low byte alone would pass for level 20, while the flags at 361 to 364 are whole and must
    // still be read.
    f.user.security = 276;  // 0x0114
    f.size = 374;           // holds the level's low byte (20) only
    h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
    h.door().read_drop_file();
    EXPECT_EQ(h.door().caller().level, 0);
    EXPECT_EQ(h.door().caller().flags, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  }
  {
    DoorHarness h;
    DropFile f = typical_caller();
    // 90 fits in one byte, so a reader that took the low half would give 1 hour 30, the very value
    // of the whole file. Zero shows that the half word was turned down.
    f.size = 436;  // the time limit's low byte only; the login time is whole
    h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
    h.door().read_drop_file();
    EXPECT_EQ(h.door().caller().limit_hour, 0);
    EXPECT_EQ(h.door().caller().limit_min, 0);
    EXPECT_EQ(h.door().caller().log_hour, 7);
    EXPECT_EQ(h.door().caller().log_min, 5);
  }
}

// A file of no bytes isn't a missing file: the read returns, with a speed of 0 and an empty name.
TEST(ReadDropFile, EmptyFile) {
  DoorHarness h;
  h.dir.write("EXITINFO.BBS", std::string());
  h.door().read_drop_file();
  EXPECT_EQ(h.door().caller().baud, 0);
  EXPECT_EQ(text_of(h.door().caller().name), "");
}

// The write-back: only the flag bytes and the level change, and the file keeps its size.
void expect_only_write_back_changed(const std::vector<std::uint8_t>& before,
                                    const std::string& after) {
  // Ends this helper at once when the sizes differ, since the loop below indexes both by the
  // length of before.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // The flags are at 361 to 364 and the level at 373 and 374. The bytes between them, 365 to
    // 372, belong to other fields and must come out as they went in, although the write-back's 14
    // bytes span them.
    bool written = (i >= 361 && i <= 364) || i == 373 || i == 374;
    if (!written) {
      EXPECT_EQ(static_cast<std::uint8_t>(after[i]), before[i]) << "offset " << i;
    }
  }
}

TEST(UpdateExternal, WritesFlagsAndLevelAtTheRecordsOffsets) {
  DoorHarness h;
  auto before = drop_file_bytes(typical_caller());
  h.dir.write("EXITINFO.BBS", before);
  // The caller is first read from the file and then changed, as in a run, so the write-back knows
  // which file and which name it has to find again.
  Caller read = h.caller_from_drop_file();
  read.flags = {0x81, 0x02, 0xFF, 0x00};
  read.level = 0xABCD;
  h.setup().caller = read;
  EXPECT_TRUE(h.door().update_external());
  std::string after = h.dir.read("EXITINFO.BBS");
  // Compares the bytes outside the two fields; the fields' own values are checked one by one
  // below.
  expect_only_write_back_changed(before, after);
  // Record +120..+123 and +132 of the user record at 241.
  EXPECT_EQ(static_cast<std::uint8_t>(after[241 + 120]), 0x81);
  EXPECT_EQ(static_cast<std::uint8_t>(after[241 + 121]), 0x02);
  EXPECT_EQ(static_cast<std::uint8_t>(after[241 + 122]), 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(after[241 + 123]), 0x00);
  // The level is stored low byte first: 0xABCD gives 0xCD at 373 and 0xAB at 374.
  EXPECT_EQ(static_cast<std::uint8_t>(after[241 + 132]), 0xCD);
  EXPECT_EQ(static_cast<std::uint8_t>(after[241 + 133]), 0xAB);

  // Read back as the BBS would, from a fresh run.
  DoorHarness again;
  // A second harness has a folder and door of its own, so the values can't come from what the
  // first door still holds in memory.
  again.dir.write("EXITINFO.BBS", after);
  again.door().read_drop_file();
  EXPECT_EQ(again.door().caller().flags, (std::array<std::uint8_t, 4>{0x81, 0x02, 0xFF, 0x00}));
  EXPECT_EQ(again.door().caller().level, 0xABCD);
}

TEST(UpdateExternal, LongerFileKeepsItsTail) {
  DoorHarness h;
  DropFile f = typical_caller();
  // The file runs 498 bytes past the usual 702. The write-back must patch it in place: cutting it
  // to the known record or building it anew would lose that tail.
  f.size = 1200;
  auto before = drop_file_bytes(f);
  h.dir.write("EXITINFO.BBS", before);
  Caller read = h.caller_from_drop_file();
  read.level = 99;
  h.setup().caller = read;
  EXPECT_TRUE(h.door().update_external());
  expect_only_write_back_changed(before, h.dir.read("EXITINFO.BBS"));
}

// It is both fields or neither: the flags would fit into 374 bytes, but they aren't written when
// the level can't follow.
TEST(UpdateExternal, FileTooShortForTheLevelIsLeftAloneAndReported) {
  DoorHarness h;
  DropFile f = typical_caller();
  f.size = 374;  // holds the flags but only half of the level
  auto before = drop_file_bytes(f);
  h.dir.write("EXITINFO.BBS", before);
  h.setup().caller.level = 99;
  h.setup().caller.flags = {1, 2, 3, 4};
  EXPECT_FALSE(h.door().update_external());
  std::string after = h.dir.read("EXITINFO.BBS");
  EXPECT_EQ(after, std::string(before.begin(), before.end()));
}

// The failed update must not leave a new, empty drop file behind for the BBS to find.
TEST(UpdateExternal, MissingFileIsReported) {
  DoorHarness h;
  EXPECT_FALSE(h.door().update_external());
  EXPECT_FALSE(h.dir.exists("EXITINFO.BBS"));
}

TEST(UpdateExternal, FileThatCannotBeOpenedForWritingIsReported) {
  DoorHarness h;
  // A directory of that name cannot be opened for update, even by a privileged user.
  std::filesystem::create_directory(h.dir / "EXITINFO.BBS");
  EXPECT_FALSE(h.door().update_external());
}

// --- the drop file changed under the door between the read and the write-back

// What happens to the node's drop file while the door waits, and whether the upgrade may
// still go into it.
struct ChangedDropFile {
  const char* what;
  // Does the change in the door's folder; read holds the bytes the door saw, for the row that puts
  // back an identical copy.
  std::function<void(TempDir&, const std::vector<std::uint8_t>& read)> change;
  std::string reason;          // empty: written back
  std::string or_reason = {};  // where the file system may give the new file the old inode
};

// Another name marks another caller. The level differs too, so this record would not pass for the
// first one by its values.
DropFile another_caller() {
  DropFile f = typical_caller();
  f.user.name = "Grace Hopper";
  f.user.security = 30;
  return f;
}

// Puts bytes in the drop file's place the way a BBS writing a new one does: a new file
// renamed over the old.
void rename_over(TempDir& dir, const std::vector<std::uint8_t>& bytes) {
  // Old and new file exist side by side until the rename, so the new one can't have the old one's
  // inode number. That makes the outcome certain, unlike removing the file first and then making
  // it again.
  dir.write("EXITINFO.NEW", bytes);
  std::filesystem::rename(dir / "EXITINFO.NEW", dir / "EXITINFO.BBS");
}

// Two things have to hold before anything is written: the path still leads to the same file, and
// that file still names the same caller. The identical copy fails the first although its bytes
// agree, and the rewrite in place for another caller passes the first and fails the second.
TEST(UpdateExternal, WritesOnlyIntoTheFileItRead) {
  const ChangedDropFile cases[] = {
      {"left alone", [](TempDir&, const std::vector<std::uint8_t>&) {}, ""},
      {"rewritten in place for the same caller (a new time limit)",
       [](TempDir& dir, const std::vector<std::uint8_t>&) {
         DropFile f = typical_caller();
         f.time_limit = 30;
         // Opening for both reading and writing keeps the same file and doesn't empty it. The
         // stream is a temporary, closed at the end of the statement, so the bytes are in the file
         // before the door looks at it.
         std::ofstream(dir / "EXITINFO.BBS", std::ios::binary | std::ios::in | std::ios::out)
             .write(reinterpret_cast<const char*>(drop_file_bytes(f).data()), 702);
       },
       ""},
      {"another caller's file renamed over it",
       [](TempDir& dir, const std::vector<std::uint8_t>&) {
         rename_over(dir, drop_file_bytes(another_caller()));
       },
       "another file was put in its place during the run"},
      {"a copy of the same bytes renamed over it",
       [](TempDir& dir, const std::vector<std::uint8_t>& read) { rename_over(dir, read); },
       "another file was put in its place during the run"},
      {"removed and made again for another caller",
       [](TempDir& dir, const std::vector<std::uint8_t>&) {
         // Once the old file is gone its inode number is free. If the new file gets it, the file
         // looks like the same one and the name must give it away, so this row accepts either
         // reason.
         std::filesystem::remove(dir / "EXITINFO.BBS");
         dir.write("EXITINFO.BBS", drop_file_bytes(another_caller()));
       },
       "another file was put in its place during the run", "the file now holds another caller"},
      {"rewritten in place for another caller",
       [](TempDir& dir, const std::vector<std::uint8_t>&) {
         // The file itself stays the same one here, so nothing but the name inside it can tell the
         // door to keep out.
         std::ofstream(dir / "EXITINFO.BBS", std::ios::binary | std::ios::in | std::ios::out)
             .write(reinterpret_cast<const char*>(drop_file_bytes(another_caller()).data()), 702);
       },
       "the file now holds another caller"},
  };
  for (const ChangedDropFile& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    const auto read = drop_file_bytes(typical_caller());
    h.dir.write("EXITINFO.BBS", read);
    // The read has to come before the change, since it is what the door later compares the file
    // with.
    Caller caller = h.caller_from_drop_file();
    c.change(h.dir, read);
    // Taken after the change and before the write-back, so the checks below measure what the door
    // did and not what the BBS did.
    const std::string there = h.dir.read("EXITINFO.BBS");
    caller.flags = {0xFF, 0xFF, 0xFF, 0xFF};
    caller.level = 50;
    h.setup().caller = caller;
    std::string why;
    EXPECT_EQ(h.door().update_external(&why), c.reason.empty());
    // Skips the comparison just when the row allows a second reason and that is the one given;
    // otherwise the first reason must match exactly.
    if (c.or_reason.empty() || why != c.or_reason) {
      EXPECT_EQ(why, c.reason);
    }
    const std::string after = h.dir.read("EXITINFO.BBS");
    if (c.reason.empty()) {
      // Compared with the file as it stood after the change, not as it was read: in the rewritten
      // file the BBS's new limit of 30 minutes must survive the write-back.
      expect_only_write_back_changed(std::vector<std::uint8_t>(there.begin(), there.end()), after);
      EXPECT_EQ(after.substr(361, 4), std::string(4, '\xFF'));
    } else {
      EXPECT_EQ(after, there) << "nothing is written into a file the door did not read";
    }
  }
}

// --- the write-back failing at each of its steps, through the file calls' seam

// One of the write-back's calls failing (or falling short); the other calls reach the file.
struct WriteBackFault {
  // Names the step for the failure message. The fault gives the call, which occurrence of it
  // fails, the error number (an input/output error where left out) and, for a call that falls
  // short, the bytes that still get through.
  const char* step;
  test::FileFault fault;
  std::string reason;
  bool file_kept = true;  // false: the write went partly out, into the two fields only
};

TEST(UpdateExternal, FailureAtEachStepIsReportedAndLeavesTheFileAsItWas) {
  using test::FileCall;
  // The rows follow the order of the write-back: open, seek to the end, seek to the name, read it,
  // seek to the flags, write, close. Seeks are told apart by their count alone, so adding or
  // moving one means renumbering these rows. A failing close comes after the write, so the new
  // bytes may already be in the file and it isn't expected unchanged.
  const WriteBackFault faults[] = {
      {"open", {FileCall::open, 1, EACCES}, "open failed: Permission denied"},
      {"seek to the end", {FileCall::seek, 1}, "seek failed: Input/output error"},
      {"seek to the caller's name", {FileCall::seek, 2}, "seek failed: Input/output error"},
      {"read", {FileCall::read, 1}, "read failed: Input/output error"},
      {"short read", {FileCall::read, 1, 0, 5}, "the file ended while being read"},
      {"seek back to the flags", {FileCall::seek, 3}, "seek failed: Input/output error"},
      {"write", {FileCall::write, 1, ENOSPC}, "write failed: No space left on device"},
      {"short write",
       {FileCall::write, 1, 0, 3},
       "write failed: only 3 of 14 bytes were written",
       false},
      {"close", {FileCall::close, 1}, "close failed: Input/output error", false},
  };
  for (const WriteBackFault& fault : faults) {
    SCOPED_TRACE(fault.step);
    DoorHarness h;
    auto before = drop_file_bytes(typical_caller());
    h.dir.write("EXITINFO.BBS", before);
    // Read before the faulty calls are put in place, so the counts start with the write-back's own
    // calls.
    Caller read = h.caller_from_drop_file();
    // All bits set differs from each byte the two fields held before, so even a partial write
    // would show.
    read.flags = {0xFF, 0xFF, 0xFF, 0xFF};
    read.level = 0xFFFF;
    h.setup().caller = read;
    test::FaultyFileOps ops;
    ops.faults.push_back(fault.fault);
    h.setup().files = &ops;
    std::string why;
    EXPECT_FALSE(h.door().update_external(&why));
    EXPECT_EQ(why, fault.reason);
    EXPECT_EQ(ops.open_descriptors(), 0) << "the file is closed on every path";
    std::string after = h.dir.read("EXITINFO.BBS");
    // After the short write 3 of the 14 bytes are in the file, which are the first three flags.
    // The looser check allows for that and still holds the rest of the file to its old bytes.
    if (fault.file_kept)
      EXPECT_EQ(after, std::string(before.begin(), before.end()));
    else
      expect_only_write_back_changed(before, after);
  }
}

}  // namespace
}  // namespace rv::test
