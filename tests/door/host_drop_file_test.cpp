// The drop files of today's hosts: each format read field by field into the run (name,
// city, numbers, level, flags, ANSI, speed, minutes), which file a run picks, and the BBS
// password of a DOOR.SYS never reaching the screen, the log or standard error.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/host/drop_file_format.h"
#include "door/sim/host_files.h"
#include "door/sim/host_writers.h"
#include "harness/door_harness.h"
#include "support/bbs_files.h"
#include "support/case_name.h"

namespace rv::test {
namespace {

using sim::chain_txt;
using sim::ChainTxt;
using sim::door32_sys;
using sim::Door32Sys;
using sim::door_sys;
using sim::DoorSys;
using sim::DorInfo;
using sim::dorinfo_def;

// What the run took from a drop file.
struct Read {
  std::string name, city, home, data;
  std::uint16_t level;
  std::array<std::uint8_t, 4> flags;
  bool ansi;
  std::uint32_t baud;
  int minutes;  // the time limit, counted from the login
};

// The fields are copied out of the caller as plain values, so a case can state them as literals.
// The limit is kept as hours and minutes and is joined again here: 1 hour 0 minutes gives 60.
Read read_of(const Door& door) {
  const Caller& d = door.caller();
  return {std::string(text_of(d.name)),
          std::string(text_of(d.city)),
          std::string(text_of(d.numbers[0].typed)),
          std::string(text_of(d.numbers[1].typed)),
          d.level,
          d.flags,
          d.ansi,
          d.baud,
          d.limit_hour * 60 + d.limit_min};
}

// EXPECT and not ASSERT for each field, so one failing case shows all its wrong fields at once.
void expect_read(const Read& got, const Read& want) {
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.city, want.city);
  EXPECT_EQ(got.home, want.home);
  EXPECT_EQ(got.data, want.data);
  EXPECT_EQ(got.level, want.level);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_EQ(got.ansi, want.ansi);
  EXPECT_EQ(got.baud, want.baud);
  EXPECT_EQ(got.minutes, want.minutes);
}

struct FormatCase {
  const char* what;
  const char* file_name;
  std::string bytes;
  Read want;
};
// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failing case
// would be shown as a dump of the struct's bytes instead of its description.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.what;
}

// Starts from the default DOOR.SYS and applies one change, so a case differs from the plain file
// only in what its description names.
DoorSys door_sys_with(std::function<void(DoorSys&)> change) {
  DoorSys d;
  change(d);
  return d;
}

// 0x05 is binary 0000 0101: bit 0 for A and bit 2 for C, in the first of the four flag bytes.
const std::array<std::uint8_t, 4> kAandC = {0x05, 0, 0, 0};
const std::array<std::uint8_t, 4> kNoFlags = {0, 0, 0, 0};

std::vector<FormatCase> format_cases() {
  // What the default DOOR.SYS must give. The other DOOR.SYS cases are stated as this value or as a
  // change to it, so a new default in the simulated file has to be matched here.
  const Read ada{"Ada Lovelace", "London, UK", "415-555-1234", "555-9876", 20,
                 kAandC,         true,         38400,          60};
  // The value is taken as a copy, so a change made for one case never reaches the cases after it.
  auto with = [](Read r, std::function<void(Read&)> change) {
    change(r);
    return r;
  };
  // The odd values pin down what the reader does with them. A name where the data number belongs
  // leaves that number empty and keeps the home number. A level of 9999999 becomes 65535, the most
  // the 16-bit level holds. Digits and commas on the flags line set no flag, and LF alone must
  // read the same as CR LF.
  return {
      {"DOOR.SYS of 52 lines, CR LF", "DOOR.SYS", door_sys(DoorSys{}), ada},
      {"DOOR.SYS of 52 lines, LF alone (a native program on Synchronet)", "door.sys",
       door_sys(door_sys_with([](DoorSys& d) { d.line_end = "\n"; })), ada},
      {"DOOR.SYS of 31 lines", "DOOR.SYS",
       door_sys(door_sys_with([](DoorSys& d) { d.lines = 31; })), ada},
      {"DOOR.SYS of a local caller, no ANSI, no flags", "DOOR.SYS",
       door_sys(door_sys_with([](DoorSys& d) {
         // Port 0 marks a local caller, so the speed must come out as 0 whatever speed the file's
         // other lines give.
         d.com = "COM0:";
         d.graphics = "NG";
         d.flags = std::string(26, ' ');
       })),
       with(ada,
            [](Read& r) {
              r.baud = 0;
              r.ansi = false;
              r.flags = kNoFlags;
            })},
      {"DOOR.SYS with conferences on line 23 (not flag letters)", "DOOR.SYS",
       door_sys(door_sys_with([](DoorSys& d) { d.flags = "1,2,3,4,5,6,7"; })),
       with(ada, [](Read& r) { r.flags = kNoFlags; })},
      {"DOOR.SYS from WWIV: the real name on line 13", "DOOR.SYS",
       door_sys(door_sys_with([](DoorSys& d) { d.data_phone = "Ada Lovelace"; })),
       with(ada, [](Read& r) { r.data = ""; })},
      {"DOOR.SYS with a level of five digits and more", "DOOR.SYS",
       door_sys(door_sys_with([](DoorSys& d) { d.level = "9999999"; })),
       with(ada, [](Read& r) { r.level = 65535; })},
      {"DOOR32.SYS over telnet", "DOOR32.SYS", door32_sys(Door32Sys{}),
       Read{"Ada", "", "", "", 20, kNoFlags, true, 38400, 60}},
      {"door32.sys, local, ASCII", "door32.sys", door32_sys([] {
         Door32Sys d;
         // Communication type 0 has to give speed 0, and emulation 0 has to turn ANSI off; the
         // telnet case above has both the other way.
         d.comm_type = "0";
         d.emulation = "0";
         d.line_end = "\n";
         return d;
       }()),
       Read{"Ada", "", "", "", 20, kNoFlags, false, 0, 60}},
      {"door32.sys from Maximus NG: the emulation as a word", "door32.sys",
       sim::maximus_door32_sys(sim::HostCaller{}),
       Read{"Ada Lovelace", "", "", "", 10, kNoFlags, true, 2400, 60}},
      {"DORINFO1.DEF", "DORINFO1.DEF", dorinfo_def(DorInfo{}),
       Read{"ADA LOVELACE", "LONDON, UK", "", "", 20, kNoFlags, true, 38400, 60}},
      {"DORINFO1.DEF of a local caller without ANSI", "dorinfo1.def", dorinfo_def([] {
         DorInfo d;
         d.com = "COM0";
         d.graphics = "0";
         return d;
       }()),
       Read{"ADA LOVELACE", "LONDON, UK", "", "", 20, kNoFlags, false, 0, 60}},
      {"CHAIN.TXT", "CHAIN.TXT", chain_txt(ChainTxt{}),
       Read{"ADA", "", "", "", 20, kNoFlags, true, 38400, 60}},
      {"CHAIN.TXT at the console", "CHAIN.TXT", chain_txt([] {
         ChainTxt c;
         c.remote = "0";
         // The speed is a word here and not a number, and a caller at the console must be read as
         // speed 0.
         c.speed = "KB";
         // Seconds are turned into whole minutes and the rest is dropped: 5999 / 60 is 99, with 59
         // seconds left over. Rounding up would give the caller 100.
         c.seconds_left = "5999";
         return c;
       }()),
       Read{"ADA", "", "", "", 20, kNoFlags, true, 0, 99}},
  };
}

class DropFileFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DropFileFormats, RunTakesEveryFieldItReads) {
  const FormatCase& c = GetParam();
  DoorHarness h;
  h.dir.write(c.file_name, c.bytes);
  // call gives the exit code when the run ends inside it and nothing when the door method returns,
  // so nullopt means the file was accepted.
  EXPECT_EQ(h.call([&] { h.door().read_drop_file(); }), std::nullopt);
  expect_read(read_of(h.door()), c.want);
  // This has to be an ASSERT, because the next line reads through drop and an empty one must stop
  // the test first.
  ASSERT_TRUE(h.door().caller().drop);
  // The name is compared as it is spelled on disk: a file written as door.sys must not be reported
  // as DOOR.SYS.
  EXPECT_EQ(h.door().caller().drop->choice.path.filename(), c.file_name);
}
// The prefix makes this suite Hosts/DropFileFormats, so the plain TESTs below can use the name
// DropFileFormats without mixing two fixture classes in one suite.
INSTANTIATE_TEST_SUITE_P(Hosts, DropFileFormats, ::testing::ValuesIn(format_cases()),
                         PrintedName());

// What the write-backs and the duplicate check use beyond the run's fields.
TEST(DropFileFormats, NodeAndUserNumber) {
  // Reads the bytes through the format alone, without a Door, because these fields are checked in
  // the record itself. The span only borrows the text, which a temporary argument keeps alive
  // until the read has returned.
  const auto read = [](DropFileKind kind, const std::string& text) {
    return drop_file_format(kind).read(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  const CallerRecord door = read(DropFileKind::door_sys, door_sys(DoorSys{}));
  EXPECT_EQ(door.node, 3);
  EXPECT_EQ(door.user_number, 17u);
  const CallerRecord door32 = read(DropFileKind::door32_sys, door32_sys(Door32Sys{}));
  EXPECT_EQ(door32.node, 3);
  EXPECT_EQ(door32.user_number, 17u);
  EXPECT_EQ(door32.real_name, "Ada Lovelace");
  EXPECT_EQ(door32.comm_type, 2);
  EXPECT_EQ(door32.comm_handle, 5);
  EXPECT_EQ(read(DropFileKind::chain_txt, chain_txt(ChainTxt{})).user_number, 17u);
}

// Synchronet's EXITINFO.BBS: 903 bytes, the speed word always 38400, its one number in
// both fields, the user's record number at 445.
TEST(DropFileFormats, SynchronetExitInfo) {
  DropFile f;
  f.baud = 38400;
  f.size = 903;
  f.user.name = "Ada";
  // Both fields get the same number, and both must come back: the reader is not to drop the second
  // as a duplicate.
  f.user.home_phone = f.user.data_phone = "415-555-1234";
  f.user.security = 20;
  auto bytes = drop_file_bytes(f);
  // The record number is put into the finished bytes, so this must follow drop_file_bytes. The
  // word at 445 lies well inside the 903 bytes asked for above.
  put_word(bytes, 445, 17);
  const CallerRecord r = drop_file_format(DropFileKind::exitinfo_bbs).read(bytes);
  EXPECT_EQ(r.speed, 38400u);
  EXPECT_EQ(r.phones[0], "415-555-1234");
  EXPECT_EQ(r.phones[1], "415-555-1234");
  EXPECT_EQ(r.user_number, 17u);
  EXPECT_EQ(r.level, 20);
}

// --- which file a run reads

struct SearchCase {
  const char* what;
  std::vector<const char*> present;
  std::optional<std::string> option;  // -D
  const char* used;                   // nullptr: none, the run ends
  // DIR in this text stands for the case's own temporary folder and is replaced before the
  // comparison.
  std::string notice;                 // what the local screen says, "" when nothing
};

// The name must be one drop_file_kind_of knows, since its result is used unchecked. The search
// test asks first and writes a plain "x" for other names such as USERS.BBS.
std::string contents_for(const std::string& name) {
  const std::optional<DropFileKind> kind = drop_file_kind_of(name);
  switch (*kind) {
    case DropFileKind::exitinfo_bbs: {
      DropFile f;
      f.user.name = "Ada Lovelace";
      f.user.home_phone = "415-555-1234";
      const auto b = drop_file_bytes(f);
      return std::string(b.begin(), b.end());
    }
    case DropFileKind::door_sys:
      return door_sys(DoorSys{});
    case DropFileKind::door32_sys:
      return door32_sys(Door32Sys{});
    case DropFileKind::dorinfo_def:
      return dorinfo_def(DorInfo{});
    case DropFileKind::chain_txt:
      return chain_txt(ChainTxt{});
  }
  return {};
}

TEST(DropFileSearch, OrderLetterCaseAndTheOption) {
  // In the cases with two files and no option, the file that must lose is listed and so written
  // first, which keeps creation order from passing for the right priority. The winner is shown as
  // spelled on disk, while the one passed over appears in capitals: door32.sys is listed as
  // DOOR32.SYS. When the option picks the file, nothing is said of the others.
  const SearchCase cases[] = {
      {"EXITINFO.BBS alone: the screen as it always was", {"EXITINFO.BBS"}, {}, "EXITINFO.BBS", ""},
      {"EXITINFO.BBS before DOOR.SYS",
       {"DOOR.SYS", "EXITINFO.BBS"},
       {},
       "EXITINFO.BBS",
       "Drop file: DIR/EXITINFO.BBS (also here, not read: DOOR.SYS)"},
      {"DOOR.SYS before DOOR32.SYS",
       {"door32.sys", "door.sys"},
       {},
       "door.sys",
       "Drop file: DIR/door.sys (also here, not read: DOOR32.SYS)"},
      {"DOOR32.SYS before DORINFO1.DEF",
       {"DORINFO1.DEF", "DOOR32.SYS"},
       {},
       "DOOR32.SYS",
       "Drop file: DIR/DOOR32.SYS (also here, not read: DORINFO1.DEF)"},
      {"DORINFO1.DEF before the other nodes' DORINFOn.DEF",
       {"DORINFO3.DEF", "DORINFO1.DEF"},
       {},
       "DORINFO1.DEF",
       "Drop file: DIR/DORINFO1.DEF (also here, not read: DORINFO3.DEF)"},
      {"DORINFOn.DEF before CHAIN.TXT",
       {"CHAIN.TXT", "DORINFOA.DEF"},
       {},
       "DORINFOA.DEF",
       "Drop file: DIR/DORINFOA.DEF (also here, not read: CHAIN.TXT)"},
      {"CHAIN.TXT last", {"chain.txt"}, {}, "chain.txt", "Drop file: DIR/chain.txt"},
      {"the option names a file: only that one",
       {"EXITINFO.BBS", "DOOR32.SYS"},
       std::string("DOOR32.SYS"),
       "DOOR32.SYS",
       "Drop file: DIR/DOOR32.SYS"},
      {"the option's file in another letter case",
       {"door.sys"},
       std::string("DOOR.SYS"),
       "door.sys",
       "Drop file: DIR/door.sys"},
      {"the option names the folder",
       {"DOOR32.SYS"},
       std::string("."),
       "DOOR32.SYS",
       "Drop file: DIR/DOOR32.SYS"},
      {"the option's file is not there", {"EXITINFO.BBS"}, std::string("DOOR.SYS"), nullptr, ""},
      {"nothing there", {"USERS.BBS"}, {}, nullptr, ""},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new harness for each case gives it its own folder and screen, so no file or notice carries
    // over to the next.
    DoorHarness h;
    for (const char* name : c.present)
      h.dir.write(name, drop_file_kind_of(name) ? contents_for(name) : std::string("x"));
    if (c.option) h.setup().options.drop_file = *c.option;
    const std::optional<int> ended = h.call([&] { h.door().read_drop_file(); });
    // With no file to use the run ends with code 0 and leaves drop empty, so the checks below,
    // which read through it, are skipped.
    if (!c.used) {
      EXPECT_EQ(ended, 0);
      EXPECT_FALSE(h.door().caller().drop);
      continue;
    }
    EXPECT_EQ(ended, std::nullopt);
    ASSERT_TRUE(h.door().caller().drop);
    EXPECT_EQ(h.door().caller().drop->choice.path.filename(), c.used);
    // The notice is expected to show the folder as an absolute path without "." parts, even when
    // the option was just ".", so the expected text is built the same way.
    const std::string dir = std::filesystem::absolute(h.dir.path()).lexically_normal().string();
    std::string notice = c.notice;
    if (const auto at = notice.find("DIR"); at != std::string::npos) notice.replace(at, 3, dir);
    // An empty notice means the top row must be blank. Otherwise the notice must start at the very
    // first column; only its first 60 characters are compared, and three rows are taken because a
    // long folder path can run past the first.
    const std::string row = h.screen.row_text(1);
    if (notice.empty())
      EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
    else
      EXPECT_EQ(h.screen.text(1, 1, Screen::kCols, 3).find(notice.substr(0, 60)), 0u) << row;
  }
}

TEST(DropFileSearch, MissingFilesSayWhatWasLookedForAndWhere) {
  {
    // Without the option the message names EXITINFO.BBS, the first in the search order, although
    // the other formats would have been accepted too.
    DoorHarness h;
    EXPECT_EQ(h.call([&] { h.door().read_drop_file(); }), 0);
    EXPECT_EQ(h.out.text, "\n\nEXITINFO.BBS file not found, Aborting....\n");
  }
  {
    DoorHarness h;
    h.setup().options.drop_file = "DOOR.SYS";
    EXPECT_EQ(h.call([&] { h.door().read_drop_file(); }), 0);
    EXPECT_EQ(h.out.text, "\n\nDOOR.SYS file not found, Aborting....\n");
    // Only part of the report is looked for, because the folder that follows it differs on each
    // run.
    EXPECT_NE(h.out.reports.find("no DOOR.SYS (in any letter case) in "), std::string::npos);
  }
  {
    DoorHarness h;
    // The file is there, so this is not the "not found" case: it is refused by its name, before
    // its contents could matter, and the report lists the names that would do.
    h.dir.write("CALLINFO.BBS", std::string("x\r\n"));
    h.setup().options.drop_file = "CALLINFO.BBS";
    EXPECT_EQ(h.call([&] { h.door().read_drop_file(); }), 0);
    EXPECT_EQ(h.out.reports,
              "rellavox: CALLINFO.BBS is not a drop file the door reads (it reads EXITINFO.BBS, "
              "DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, DORINFOn.DEF or CHAIN.TXT)\n");
  }
}

// A text drop file that is not a regular file (a FIFO put in its place) is refused at once,
// never waited on.
TEST(DropFileSearch, FifoInTheDropFilesPlaceIsRefused) {
  DoorHarness h;
  // If the FIFO could not be made, DOOR.SYS would just be missing and the test would be checking
  // another path, so it stops here. Opening a FIFO for reading normally waits for a writer, and
  // there is none: a door that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo((h.dir / "DOOR.SYS").c_str(), 0600), 0);
  set_text(h.setup().config.log_file, "door.log");
  // Code 6 sets a file that is there but cannot be read apart from a missing one, which ends the
  // run with 0.
  EXPECT_EQ(h.call([&] { h.door().read_drop_file(); }), 6);
  EXPECT_EQ(h.dir.read("door.log"),
            "Door could not start: DOOR.SYS cannot be read: Is a FIFO, not a regular file\r\n");
}

// Line 14 of a DOOR.SYS is the caller's password on the BBS.
TEST(DoorSysPassword, NeverShownLoggedOrReported) {
  DoorHarness h;
  DoorSys d;
  d.password = "HUNTER2X";
  h.dir.write("DOOR.SYS", door_sys(d));
  set_text(h.setup().config.log_file, "door.log");
  h.call([&] { h.door().read_drop_file(); });
  // The status bar is drawn before the search so that its text is on the screen that gets
  // searched.
  h.door().draw_status_bar();
  EXPECT_EQ(h.screen.text(1, 1, Screen::kCols, Screen::kRows).find("HUNTER2X"), std::string::npos);
  EXPECT_EQ(h.out.text.find("HUNTER2X"), std::string::npos);
  EXPECT_EQ(h.out.reports.find("HUNTER2X"), std::string::npos);
  // No log at all also passes. The existence check comes first, so the log is read only when there
  // is one.
  EXPECT_FALSE(h.dir.exists("door.log") &&
               h.dir.read("door.log").find("HUNTER2X") != std::string::npos);
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// --- a drop file without numbers

TEST(MissingNumbers, TakenFromTheCallersRecordInTheUserBase) {
  RemoteCaller h;
  h.dir.write("DOOR32.SYS", sim::door32_sys(sim::Door32Sys{}));
  // The other record comes first in the file, so taking the first record instead of matching the
  // name would give 555-0000. The caller is "Ada" in the drop file and "ADA" here, so the match
  // has to ignore letter case.
  UserRecord other{"Grace", "", "555-0000", "", 0, {}, 10};
  UserRecord ada{"ADA", "London", "415-555-1234", "555-9876", 0, {}, 20};
  h.dir.write("USERS.BBS", users_bbs({other, ada}));
  EXPECT_EQ(h.call([&] {
    // The order matters: the drop file supplies the name that the user base is then searched for.
    h.door().read_drop_file();
    h.door().numbers_from_user_base();
  }),
            std::nullopt);
  EXPECT_EQ(text_of(h.door().caller().numbers[0].typed), "415-555-1234");
  EXPECT_EQ(text_of(h.door().caller().numbers[1].typed), "555-9876");
  EXPECT_TRUE(h.door().caller().numbers[0].good);
}

TEST(MissingNumbers, NoNumberAnywhereTellsTheCallerAndTheLogAndEnds) {
  const char* bases[] = {"no user base", "no record of the caller", "a record without numbers"};
  for (const char* base : bases) {
    SCOPED_TRACE(base);
    RemoteCaller h;
    h.dir.write("DORINFO1.DEF", sim::dorinfo_def(sim::DorInfo{}));
    // The comparison goes through std::string because == on two const char pointers would compare
    // addresses, not text.
    if (std::string(base) == "no record of the caller")
      h.dir.write("USERS.BBS", users_bbs({UserRecord{"Grace", "", "555-0000", "", 0, {}, 10}}));
    if (std::string(base) == "a record without numbers")
      h.dir.write("USERS.BBS", users_bbs({UserRecord{"Ada Lovelace", "", "", "", 0, {}, 10}}));
    // end_of is used here instead of call because it also gives the reason for the end, and code 0
    // alone would not tell this end from a missing drop file.
    std::optional<RunEnd> end = end_of(h.door(), [&] {
      h.door().read_drop_file();
      h.door().numbers_from_user_base();
    });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(end->why, EndReason::no_phone_number);
    // The caller gets this text over the line, where each break is sent as \n\r, while the log
    // line below ends in \r\n. The log also names the caller, spelled as in the drop file.
    EXPECT_EQ(h.line->sent(),
              "\n\rThe BBS has no telephone number for you, so there is no number to call back."
              "\n\rPlease ask the sysop to add yours.\n\r");
    EXPECT_EQ(h.dir.read("door.log"),
              "Door could not run: no telephone number for ADA LOVELACE in the drop file or the "
              "user base\r\n");
  }
}

// ENiGMA writes a fixed text where DOOR.SYS has the numbers: it is no number to call.
TEST(MissingNumbers, PlaceholderNumbersAreNoNumbers) {
  RemoteCaller h;
  sim::DoorSys d;
  // Both fields hold the placeholder and no user base is written, so once it is rejected nothing
  // is left to fall back on. If it passed for a real number, the run would go on and end would be
  // empty.
  d.home_phone = d.data_phone = "123-456-7890";
  h.dir.write("DOOR.SYS", sim::door_sys(d));
  const std::optional<RunEnd> end = end_of(h.door(), [&] {
    h.door().read_drop_file();
    h.door().numbers_from_user_base();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->why, EndReason::no_phone_number);
}

}  // namespace
}  // namespace rv::test
