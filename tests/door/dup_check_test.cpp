// The duplicate check of the caller's numbers against USERS.BBS.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "door/caller/phone_split.h"
#include "door/caller/user_file.h"
#include "door/caller/user_scan.h"
#include "harness/door_harness.h"
#include "support/bbs_files.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

constexpr const char* kLog = "RELLAVOX.LOG";

// A caller named Grace Hopper with a drop file, a log and a user file in one temporary folder. A
// test gives the caller's two numbers, scans a list of user records and then looks at the door's
// verdicts and the log.
struct DupFixture {
  // The numbers go through the drop file, so they are split as in a real run. The level given
  // here, 50 by default, is what the levels of later accounts are measured against.
  DupFixture(const std::string& home, const std::string& data, std::uint16_t level = 50) {
    DropFile f;
    f.user.name = "Grace Hopper";
    f.user.home_phone = home;
    f.user.data_phone = data;
    f.user.security = level;
    h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
    set_text(h.setup().config.log_file, kLog);
    h.setup().caller = h.caller_from_drop_file();
  }
  // Carries the caller's name, which is what makes a record the caller's own. Its numbers are
  // given apart from the drop file's, so a test can leave one out or write it differently.
  UserRecord me(std::string home, std::string data = "") const {
    return {"Grace Hopper", "Arlington", std::move(home), std::move(data), 0, {}, 50};
  }
  // Another account, by default at level 10 and so below the caller's 50. The data number comes
  // last because few tests need it.
  static UserRecord other(std::string who, std::string home, std::uint16_t level = 10,
                          std::string data = "") {
    return {std::move(who), "Elsewhere", std::move(home), std::move(data), 0, {}, level};
  }
  // Replaces the user file and runs the check. No value means the check came back normally, a
  // number is the exit code of a run it ended.
  std::optional<int> scan(const std::vector<std::uint8_t>& users) {
    h.dir.write("USERS.BBS", users);
    return h.call([&] { h.door().dup_check(); });
  }
  std::string log() const { return h.dir.read(kLog); }
  DoorHarness h;
};

// Both numbers are found in the caller's own record, which marks the record as seen for each and
// isn't a duplicate. With no match to report the log isn't even created.
TEST(DupCheck, OwnRecordOnlyIsNotADuplicate) {
  DupFixture f("415-555-1234", "555-9876");
  EXPECT_EQ(
      f.scan(users_bbs({DupFixture::other("Al", "777-0000"), f.me("415-555-1234", "555-9876")})),
      std::nullopt);
  EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{false, false}));
  EXPECT_EQ(f.h.door().verdicts().own_record_seen, (std::array<bool, 2>{true, true}));
  EXPECT_FALSE(f.h.dir.exists(kLog));
}

// The last seven digits decide: 415-555-1234 and 212-555-1234 are the same number here. The other
// account stands before the caller's own record, so it locks the number out although its level of
// 10 is below 50.
TEST(DupCheck, EarlierAccountWithAnotherAreaCodeLocksTheNumberOut) {
  DupFixture f("415-555-1234", "");
  EXPECT_EQ(
      f.scan(users_bbs({DupFixture::other("Alan Turing", "212-555-1234"), f.me("415-555-1234")})),
      std::nullopt);
  EXPECT_TRUE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_EQ(f.log(), "Same phone number as Alan Turing and locked out\r\n");
}

// Once the caller's own record has gone by, an account at level 50 or lower doesn't lock the
// number out, but each one is logged. "5551234" without punctuation matches as well.
TEST(DupCheck, LaterAccountWithLowerOrEqualLevelIsAllowedAndLogged) {
  DupFixture f("415-555-1234", "");
  EXPECT_EQ(f.scan(users_bbs({f.me("415-555-1234"), DupFixture::other("Lower", "5551234", 10),
                              DupFixture::other("Equal", "555-1234", 50)})),
            std::nullopt);
  EXPECT_FALSE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_EQ(f.log(),
            "Same phone number as Lower but allowed for callback\r\n"
            "Same phone number as Equal but allowed for callback\r\n");
}

// 51 is the first level above the caller's 50. The record behind it matches too, yet brings no log
// line, because the number's fate is settled.
TEST(DupCheck, LaterAccountWithHigherLevelLocksOutAndEndsTheSearchForThatNumber) {
  DupFixture f("415-555-1234", "");
  EXPECT_EQ(f.scan(users_bbs({f.me("415-555-1234"), DupFixture::other("Higher", "555-1234", 51),
                              DupFixture::other("After", "555-1234", 10)})),
            std::nullopt);
  EXPECT_TRUE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_EQ(f.log(), "Same phone number as Higher and locked out\r\n");
}

// Were the name compared letter by letter, the first record would count as an earlier account of
// someone else: it would lock the number out and be logged.
TEST(DupCheck, OwnNameInOtherLetterCaseIsTheOwnRecord) {
  DupFixture f("415-555-1234", "");
  UserRecord shouting = f.me("555-1234");
  shouting.name = "GRACE HOPPER";
  EXPECT_EQ(f.scan(users_bbs({shouting, DupFixture::other("Later", "555-1234", 1)})), std::nullopt);
  EXPECT_FALSE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_TRUE(f.h.door().verdicts().own_record_seen[0]);
  EXPECT_EQ(f.log(), "Same phone number as Later but allowed for callback\r\n");
}

// Both of the caller's numbers end in 5551234, so the one data number of Early matches each of
// them. The result is a verdict and a log line per number, two in all.
TEST(DupCheck, SameNumberTwiceIsJudgedAndLoggedOncePerNumber) {
  DupFixture f("415-555-1234", "555-1234");
  EXPECT_EQ(f.scan(users_bbs(
                {DupFixture::other("Early", "", 1, "555-1234"), f.me("555-1234", "555-1234")})),
            std::nullopt);
  EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{true, true}));
  EXPECT_EQ(f.log(),
            "Same phone number as Early and locked out\r\n"
            "Same phone number as Early and locked out\r\n");
}

// The own record holds just the home number, so it counts as seen for number 1 and not for number
// 2. Data therefore locks number 2 out at level 1, although it comes after that record, while Home
// at the same level is merely logged. The log follows the order of the records, not that of the
// caller's numbers.
TEST(DupCheck, TheTwoNumbersAreJudgedIndependently) {
  DupFixture f("415-555-1234", "555-9876");
  EXPECT_EQ(f.scan(users_bbs({f.me("555-1234"), DupFixture::other("Data", "x", 1, "555-9876"),
                              DupFixture::other("Home", "555-1234", 1)})),
            std::nullopt);
  EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{false, true}));
  EXPECT_EQ(f.log(),
            "Same phone number as Data and locked out\r\n"
            "Same phone number as Home but allowed for callback\r\n");
}

TEST(DupCheck, FileShorterThanOneRecordScansNothing) {
  DupFixture f("415-555-1234", "555-9876");
  auto bytes = users_bbs({DupFixture::other("Cut", "555-1234")});
  // One byte short of a record. Its number lies well inside the bytes that are left, so reading
  // the piece would show as a lockout.
  bytes.resize(kUserRecordSize - 1);
  EXPECT_EQ(f.scan(bytes), std::nullopt);
  EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{false, false}));
  EXPECT_FALSE(f.h.dir.exists(kLog));
}

TEST(DupCheck, PieceOfARecordAtTheEndIsIgnored) {
  DupFixture f("415-555-1234", "");
  auto bytes = users_bbs({f.me("555-1234"), DupFixture::other("Tail", "555-1234", 99)});
  // Keeps the own record whole and cuts the second one by its last byte. At level 99 that one
  // would lock the number out if it were read.
  bytes.resize(2 * kUserRecordSize - 1);
  EXPECT_EQ(f.scan(bytes), std::nullopt);
  EXPECT_FALSE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_FALSE(f.h.dir.exists(kLog));
}

// The first record settles both numbers, so nothing behind it may be judged: the second record
// would match both again and add lines to the log.
TEST(DupCheck, StopsOnceBothNumbersAreLockedOut) {
  DupFixture f("415-555-1234", "555-9876");
  auto bytes = users_bbs({DupFixture::other("Both", "555-1234", 1, "555-9876"),
                          DupFixture::other("Garbage", "555-1234", 99, "555-9876")});
  // Garbage behind the stop: overlong length bytes, odd bytes everywhere.
  for (int i = 0; i < 3 * static_cast<int>(kUserRecordSize); ++i)
    bytes.push_back(static_cast<std::uint8_t>(0xFF - i));
  EXPECT_EQ(f.scan(bytes), std::nullopt);
  EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{true, true}));
  EXPECT_EQ(f.log(),
            "Same phone number as Both and locked out\r\n"
            "Same phone number as Both and locked out\r\n");
}

// The records bring an area code, a seven-digit number and a stub of two digits. None of these may
// end up in the caller's own numbers, which are dialled later in their split form; an area of 0
// stands for none given.
TEST(DupCheck, CallersOwnNumbersAreUntouchedByAFullScan) {
  DupFixture f("415-555-1234", "555-9876");
  EXPECT_EQ(f.scan(users_bbs({DupFixture::other("First", "111-2222", 3),
                              DupFixture::other("Last", "212-333-4444", 7, "12")})),
            std::nullopt);
  const Door& d = f.h.door();
  EXPECT_EQ(text_of(d.caller().numbers[0].typed), "415-555-1234");
  EXPECT_EQ(text_of(d.caller().numbers[1].typed), "555-9876");
  EXPECT_EQ(d.caller().numbers[0].area, 415);
  EXPECT_EQ(d.caller().numbers[1].area, 0);
  EXPECT_EQ(d.caller().numbers[0].pref, 555);
  EXPECT_EQ(d.caller().numbers[1].pref, 555);
  EXPECT_EQ(d.caller().numbers[0].suff, 1234);
  EXPECT_EQ(d.caller().numbers[1].suff, 9876);
}

// The record holds the same text, "555-12", but five digits make no usable number and equal text
// isn't enough. An empty number doesn't match an empty field either, or accounts without a phone
// would all be duplicates of each other.
TEST(DupCheck, UnusableCallerNumbersNeverMatch) {
  DupFixture f("555-12", "");
  EXPECT_EQ(f.scan(users_bbs({DupFixture::other("Odd", "555-12"), DupFixture::other("E", "")})),
            std::nullopt);
  EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{false, false}));
  EXPECT_FALSE(f.h.dir.exists(kLog));
}

// "55-1234" is a digit short. "555-CALL-1234" has the caller's seven digits in the right order,
// but the letters between them make it unusable.
TEST(DupCheck, RecordNumbersWithoutSevenDigitsNeverMatch) {
  DupFixture f("415-555-1234", "");
  EXPECT_EQ(f.scan(users_bbs({DupFixture::other("Six", "55-1234"),
                              DupFixture::other("Letters", "555-CALL-1234")})),
            std::nullopt);
  EXPECT_FALSE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_FALSE(f.h.dir.exists(kLog));
}

TEST(DupCheck, OversizeLengthBytesStopAtTheirField) {
  DupFixture f("415-555-1234", "");
  // Name length 255: its 35 characters, not the city's after them. Home phone length 200:
  // its 12 characters ("(999)-999-9" and a backspace), not the data field's length byte
  // and digits behind them, which would end the number in 555-1234.
  std::vector<std::uint8_t> rec(kUserRecordSize, 0);
  // The literal is split after the length byte because C is a hexadecimal digit: written in one
  // piece, the escape would swallow the letters behind it.
  std::string name = std::string(35, 'N') +
                     "\x05"
                     "CCCCCCCCCC";
  rec[0] = 255;
  for (std::size_t i = 0; i < name.size(); ++i) rec[1 + i] = static_cast<std::uint8_t>(name[i]);
  // Split for the same reason: the digits after the backspace would otherwise be read as part of
  // its escape.
  std::string home =
      "(999)-999-9\x08"
      "5551234";  // 12 characters, then the data field
  rec[78] = 200;
  for (std::size_t i = 0; i < home.size(); ++i) rec[79 + i] = static_cast<std::uint8_t>(home[i]);
  // The low byte of the level. With no own record in the file the level doesn't matter, since an
  // account found before the own record locks out at any level.
  rec[132] = 1;
  EXPECT_EQ(f.scan(rec), std::nullopt);
  EXPECT_FALSE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_FALSE(f.h.dir.exists(kLog));

  // The same record with its name and number inside their fields does match.
  rec[0] = 35;
  rec[78] = 12;
  // Overwrites the 12 characters of the home field and no more; the blanks behind the number don't
  // keep it from matching. The bytes of the data field stay as they were.
  for (std::size_t i = 0; i < 12; ++i) rec[79 + i] = static_cast<std::uint8_t>("555-1234    "[i]);
  EXPECT_EQ(f.scan(rec), std::nullopt);
  EXPECT_TRUE(f.h.door().verdicts().taken_by_other[0]);
  EXPECT_EQ(f.log(), "Same phone number as " + std::string(35, 'N') + " and locked out\r\n");
}

// Names come from the user file: control bytes go into the log made visible, so a name
// can neither forge a line of its own nor drive the terminal of a sysop reading the log.
TEST(DupCheck, ControlBytesOfANameAreLoggedVisibly) {
  // The name as it stands in the user file and the text expected for it in the log.
  struct Case {
    std::string name, logged;
  };
  // The backslash itself is doubled, so a name that really holds a backslash and an n can't be
  // mistaken for an escaped line feed. The first name is 33 characters long and so fits the 35 of
  // its field, leaving the log with one line where an unescaped name would make two.
  const Case cases[] = {
      {"X\nSame phone number as Eve but al", "X\\nSame phone number as Eve but al"},
      {"\x1b]0;owned\x07\x1b[2J", "\\e]0;owned\\x07\\e[2J"},
      {"Cr\rTab\tDel\x7f\\", "Cr\\rTab\\tDel\\x7F\\\\"},
      {"Zo\xEB \xFF", "Zo\xEB \xFF"},  // bytes above 127 are characters of the code page
  };
  for (const Case& c : cases) {
    DupFixture f("415-555-1234", "");
    EXPECT_EQ(f.scan(users_bbs({DupFixture::other(c.name, "555-1234")})), std::nullopt);
    EXPECT_EQ(f.log(), "Same phone number as " + c.logged + " and locked out\r\n") << c.logged;
  }
  DupFixture f("415-555-1234", "");
  // The own record comes first here, so the name goes through the other message, the one for an
  // allowed number, which has to escape it as well.
  EXPECT_EQ(f.scan(users_bbs({f.me("415-555-1234"), DupFixture::other("A\x1b[5mB", "555-1234")})),
            std::nullopt);
  EXPECT_EQ(f.log(), "Same phone number as A\\e[5mB but allowed for callback\r\n");
}

TEST(DupCheck, FindsTheUserFileWhateverItsLetterCase) {
  DupFixture f("415-555-1234", "");
  // Written directly, because scan would store the file under its name in capitals.
  f.h.dir.write("users.bbs", users_bbs({DupFixture::other("Early", "555-1234")}));
  EXPECT_EQ(f.h.call([&] { f.h.door().dup_check(); }), std::nullopt);
  EXPECT_TRUE(f.h.door().verdicts().taken_by_other[0]);
}

// The message is meant for the sysop: it appears on the local screen, and nothing goes to the
// caller's line or to the door's plain output.
TEST(DupCheck, MissingUserFileEndsTheRunWithCodeTwoOnTheLocalScreen) {
  DupFixture f("415-555-1234", "");
  EXPECT_EQ(f.h.call([&] { f.h.door().dup_check(); }), 2);
  EXPECT_NE(f.h.screen.text(1, 1, 80, 25).find("USERS.BBS file not found, Aborting...."),
            std::string::npos);
  EXPECT_EQ(f.h.line->sent(), "");
  EXPECT_EQ(f.h.out.text, "");
}

// A user file that opens but cannot be read, or not to its end, hides the accounts past
// the failure: the run ends as without the file (its message, exit code 2), and standard
// error says why. The other account that would lock the number out comes after the
// failure, so a scan that took the failure for the file's end would offer the number.
TEST(DupCheck, AUserFileThatCannotBeReadEndsTheRunAsAMissingOne) {
  // setup puts the bad user file in place and arms the faults; threads makes the scan use workers.
  struct Case {
    const char* name;
    std::function<void(DupFixture&, FaultyFileOps&)> setup;
    std::string report;  // after "rellavox: "
    bool threads = false;
  };
  // 555-0000 isn't the caller's 555-1234, so the first 3000 records match nothing. The one match
  // comes last, at level 90 and with no own record before it.
  std::vector<UserRecord> records(3000, DupFixture::other("Nobody", "703-555-0000"));
  records.push_back(DupFixture::other("Later Lockout", "555-1234", 90));
  const std::vector<std::uint8_t> users = users_bbs(records);
  // {DIR} stands for the test's folder, whose path isn't known until the run. The FIFO row matters
  // because a plain open for reading would wait for a writer and hang the door, so it has to be
  // turned down with a message.
  const Case cases[] = {
      {"a folder of that name",
       [](DupFixture& f, FaultyFileOps&) {
         std::filesystem::create_directory(f.h.dir / "USERS.BBS");
       },
       "cannot open {DIR}/USERS.BBS: Is a directory"},
      {"a FIFO nobody writes to",
       [](DupFixture& f, FaultyFileOps&) {
         // An ASSERT may stand here since the lambda returns nothing. Its failure leaves the
         // lambda alone, and the checks after it still run.
         ASSERT_EQ(::mkfifo((f.h.dir / "USERS.BBS").c_str(), 0600), 0);
       },
       "cannot open {DIR}/USERS.BBS: Is a FIFO, not a regular file"},
      {"an I/O error in the second block",
       [&](DupFixture& f, FaultyFileOps& ops) {
         f.h.dir.write("USERS.BBS", users);
         // Faults count for the user file alone, so reads of other files don't use up the count;
         // its second read fails and the first goes through.
         ops.only_for("USERS.BBS").fail(FileCall::read, 2, EIO);
       },
       "cannot read {DIR}/USERS.BBS: Input/output error"},
      {"an I/O error in a slice a worker reads",
       [&](DupFixture& f, FaultyFileOps& ops) {
         f.h.dir.write("USERS.BBS", users);
         ops.only_for("USERS.BBS").fail(FileCall::read, 2, EIO);
       },
       "cannot read {DIR}/USERS.BBS: Input/output error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DupFixture f("415-555-1234", "");
    // The small slices and the start at one record force the work onto threads, which a list of
    // this size might not do by itself.
    if (c.threads)
      f.h.setup().user_scan_layout =
          UserScanLayout{.slice_records = 97, .parallel_from = 1, .workers = 3, .slot_records = 4};
    FaultyFileOps ops;
    c.setup(f, ops);
    f.h.setup().files = &ops;
    EXPECT_EQ(f.h.call([&] { f.h.door().dup_check(); }), 2);
    EXPECT_NE(f.h.screen.text(1, 1, 80, 25).find("USERS.BBS file not found, Aborting...."),
              std::string::npos);
    std::string report = "rellavox: " + c.report + "\n";
    // The door reports the user file by its full path, so the expected text needs the folder made
    // absolute and free of dots.
    const std::string dir = std::filesystem::absolute(f.h.dir.path()).lexically_normal().string();
    report.replace(report.find("{DIR}"), 5, dir);
    EXPECT_EQ(f.h.out.reports, report);
    // No match may be logged, since the run ended before the whole file was judged.
    EXPECT_FALSE(f.h.dir.exists(kLog)) << f.log();
    EXPECT_EQ(ops.open_descriptors(), 0);
  }
}

// Read by the pass alone, and by worker threads in slices of 97 records whose slots keep
// two (so the slice holding records 4095 and 4096 is handed out whole).
TEST(DupCheck, ScanOverManyBlocksFindsTheMatchesInFileOrder) {
  // The same file is scanned both ways and must give the same verdicts and the same log.
  for (bool threads : {false, true}) {
    DupFixture f("415-555-1234", "555-9876");
    if (threads)
      f.h.setup().user_scan_layout =
          UserScanLayout{.slice_records = 97, .parallel_from = 1, .workers = 4, .slot_records = 2};
    std::vector<UserRecord> users;
    // The last four digits run from 1000 to 9999 and then start over, so they keep four places,
    // and the exchange 666 matches neither of the caller's numbers.
    for (int i = 0; i < 10000; ++i)
      users.push_back(DupFixture::other("User" + std::to_string(i),
                                        "666-" + std::to_string(1000 + i % 9000), 1));
    // Number 1 is settled this early, before the own record, and the scan must still go on for
    // number 2. The own record at 4095 makes the next two accounts, at level 1, allowed for it,
    // and record 9999 at level 99 locks it out. With slices of 97, records 4074 to 4170 form one
    // slice, whose matches at 4095, 4096 and 4097 are one more than a slot of two can hold.
    users[234] = DupFixture::other("User234", "555-1234", 1);
    users[4095] = f.me("555-1234", "555-9876");                 // last of the first block
    users[4096] = DupFixture::other("Allowed", "555-9876", 1);  // first of the second
    users[4097] = DupFixture::other("Allowed too", "555-9876", 1);
    users[9999] = DupFixture::other("Locked", "x", 99, "555 9876");
    EXPECT_EQ(f.scan(users_bbs(users)), std::nullopt);
    // Record 234, before the own record, locks number 1 out.
    EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{true, true}));
    // Workers may finish their slices in a different order, but the lines must come in the order
    // of the file.
    EXPECT_EQ(f.log(),
              "Same phone number as User234 and locked out\r\n"
              "Same phone number as Allowed but allowed for callback\r\n"
              "Same phone number as Allowed too but allowed for callback\r\n"
              "Same phone number as Locked and locked out\r\n")
        << "threads " << threads;
  }
}

// The byte-level shortcut must agree with splitting the number: a field ends in the
// caller's seven digits exactly when split_number makes it usable with that exchange and
// last four digits.
TEST(DupCheck, ShortcutAgreesWithPhoneSplitting) {
  DoorHarness h;
  // A fixed seed makes the same records on each run, so a failing round number can be looked up
  // again.
  std::mt19937 rng(1234);
  // Mostly digits of the number sought, so near misses are common, then separators, a letter, a
  // zero byte and 0xFF. The zero byte is part of the set; the size less one leaves out just the
  // literal's own end.
  const char alphabet[] = "0123455555123412-() x\x00\xff";
  const char digits[7] = {'5', '5', '5', '1', '2', '3', '4'};
  const char other[7] = {'1', '2', '3', '4', '5', '5', '5'};
  // one knows a single number, two knows a pair, so the second shows that a field matching either
  // of them is enough.
  SevenDigitMatcher one, two;
  one.add(digits);
  two.add(other);
  two.add(digits);
  for (int round = 0; round < 40000; ++round) {
    // Both fields, so the data number's place (nearer the record's end) is covered too.
    const std::size_t off = round % 2 ? user_offset::data_phone : user_offset::home_phone;
    std::vector<std::uint8_t> rec(kUserRecordSize, 0);
    // One round in four takes any length byte from 0 to 255, far past the field's 12 characters.
    // The others stay below 20, where lengths just inside and just outside the field are frequent.
    std::size_t length = rng() % 4 == 0 ? rng() % 256 : rng() % 20;
    rec[off] = static_cast<std::uint8_t>(length);
    // Fills 40 bytes, well past the field, so a matcher that reads beyond its end finds digits
    // there and not harmless zeros.
    for (std::size_t i = 0; i < 40; ++i)
      rec[off + 1 + i] = static_cast<std::uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]);
    if (rng() % 3 == 0) {  // plant the number somewhere
      // Starting at 0 to 5 the seven digits lie inside the 12 characters; from 6 on they run over
      // the field's end and must not count in full.
      std::size_t at = rng() % 16;
      for (std::size_t i = 0; i < 7; ++i)
        rec[off + 1 + at + i] = static_cast<std::uint8_t>(digits[i]);
    }
    // The slow way serves as the measure: copy the text as the length byte and the field allow,
    // split it, and compare the parts.
    Text<20> typed{};
    copy_counted_text(rec, off, user_field_chars::phone, typed);
    const Number n = split_number(text_of(typed));
    const bool reference = n.good && n.pref == 555 && n.suff == 1234;
    ASSERT_EQ(one.matches(rec, off, user_field_chars::phone), reference) << "round " << round;
    // The second number of two is 1234555, which splits into 123 and 4555.
    const bool other_reference = n.good && n.pref == 123 && n.suff == 4555;
    ASSERT_EQ(two.matches(rec, off, user_field_chars::phone), reference || other_reference)
        << "round " << round;
    // Both fields at once, the other one random too.
    const std::size_t other_off =
        off == user_offset::home_phone ? user_offset::data_phone : user_offset::home_phone;
    // The home field needs filling here. In the opposite case the 40 bytes written from the home
    // field on have already run into the data field, so that one is random without more work. The
    // 12 characters written here stop before the data field and leave it as it was tested.
    if (other_off == user_offset::home_phone) {
      rec[other_off] = static_cast<std::uint8_t>(rng() % 16);
      for (std::size_t i = 0; i < 12; ++i)
        rec[other_off + 1 + i] = static_cast<std::uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]);
    }
    // Looking at both fields in one call must give the same answer as asking about each alone.
    for (const SevenDigitMatcher* m : {&one, &two})
      ASSERT_EQ(m->matches_either(rec),
                m->matches(rec, user_offset::home_phone, user_field_chars::phone) ||
                    m->matches(rec, user_offset::data_phone, user_field_chars::phone))
          << "round " << round;
  }
}

}  // namespace
}  // namespace rv::test
