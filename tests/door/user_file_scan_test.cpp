// UserFileScan: the user file's whole records in file order, read by the pass alone or,
// once narrowed, by worker threads that keep only the records that may match.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "door/caller/user_scan.h"
#include "harness/temp_dir.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

// Every record carries its own index in its first four bytes, so a lost, doubled or
// reordered record shows; its home number is "555-0000".
std::vector<std::uint8_t> numbered_records(std::uint32_t count, std::size_t tail) {
  std::vector<std::uint8_t> bytes(count * kUserRecordSize + tail, 0xAA);
  for (std::uint32_t n = 0; n < count; ++n) {
    std::uint8_t* rec = bytes.data() + n * kUserRecordSize;
    for (int b = 0; b < 4; ++b) rec[b] = static_cast<std::uint8_t>(n >> (8 * b));
    rec[user_offset::home_phone] = 8;
    std::memcpy(rec + user_offset::home_phone + 1, "555-0000", 8);
    rec[user_offset::data_phone] = 0;
  }
  return bytes;
}

void set_home(std::vector<std::uint8_t>& bytes, std::uint32_t n, const char (&number)[9]) {
  std::memcpy(bytes.data() + n * kUserRecordSize + user_offset::home_phone + 1, number, 8);
}

std::uint32_t index_in(std::span<const std::uint8_t> record) {
  std::uint32_t index = 0;
  for (int b = 3; b >= 0; --b) index = (index << 8) | record[static_cast<std::size_t>(b)];
  return index;
}

// The indexes a pass hands out, checked against the bytes of each record.
std::vector<std::uint32_t> handed_out(UserFileScan& scan) {
  std::vector<std::uint32_t> out;
  for (ScannedRecord r; scan.next(r);) {
    EXPECT_EQ(r.bytes.size(), kUserRecordSize);
    EXPECT_EQ(index_in(r.bytes), r.index);
    out.push_back(static_cast<std::uint32_t>(r.index));
  }
  return out;
}

// Tiny slices, so a file of a few records takes the threaded path.
UserScanLayout tiny_slices(std::size_t slot_records = 2) {
  return {.slice_records = 3, .parallel_from = 1, .workers = 3, .slot_records = slot_records};
}

TEST(UserFileScan, HandsOutEveryWholeRecordOnceInOrder) {
  struct Case {
    std::uint32_t records;
    std::size_t tail;
  };
  // Empty, one record, a piece of a record alone, one block exactly, blocks and a short tail.
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 100}, Case{2048, 0}, Case{5000, 157}}) {
    TempDir dir;
    dir.write("USERS.BBS", numbered_records(c.records, c.tail));
    UserFileScan users(dir / "USERS.BBS");
    ASSERT_TRUE(users.is_open());
    EXPECT_EQ(users.records(), c.records);
    std::vector<std::uint32_t> all(c.records);
    for (std::uint32_t n = 0; n < c.records; ++n) all[n] = n;
    EXPECT_EQ(handed_out(users), all) << c.records << " records";
  }
}

TEST(UserFileScan, NarrowedPassKeepsWhatMayMatchInOrder) {
  const char wanted[7] = {'5', '5', '5', '1', '2', '3', '4'};
  SevenDigitMatcher matcher;
  matcher.add(wanted);
  struct Case {
    std::uint32_t records;
    std::vector<std::uint32_t> matching;
    std::vector<std::uint32_t> expected;
  };
  // Slices of three records, two kept per slot: a slice with three that may match is
  // handed out whole.
  const std::vector<Case> cases = {
      {0, {}, {}},
      {1, {}, {}},
      {10, {}, {}},
      {10, {0, 4, 9}, {0, 4, 9}},
      {10, {3, 4, 5}, {3, 4, 5}},
      {11, {6, 7, 8, 10}, {6, 7, 8, 10}},
      {12, {1, 2, 6, 7, 8}, {1, 2, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    for (bool threads : {false, true}) {
      std::optional<UserScanLayout> layout;
      if (threads) layout = tiny_slices();
      TempDir dir;
      auto bytes = numbered_records(c.records, 0);
      for (std::uint32_t n : c.matching) set_home(bytes, n, n % 2 ? "55-51234" : "555-1234");
      dir.write("USERS.BBS", bytes);
      UserFileScan users(dir / "USERS.BBS", system_file_ops(), kUserRecordSize, layout);
      users.narrow(matcher);
      std::vector<std::uint32_t> expected = c.expected;
      // The pass alone (also with a single slice, which one worker would read no faster)
      // narrows nothing: the caller judges every record.
      if (!threads || c.records <= 3) {
        expected.resize(c.records);
        for (std::uint32_t n = 0; n < c.records; ++n) expected[n] = n;
      }
      EXPECT_EQ(handed_out(users), expected) << c.records << " records, threads " << threads;
    }
  }
}

TEST(UserFileScan, DenseSliceIsHandedOutWholeWhenSlotsAreSmall) {
  const char wanted[7] = {'5', '5', '5', '1', '2', '3', '4'};
  SevenDigitMatcher matcher;
  matcher.add(wanted);
  TempDir dir;
  auto bytes = numbered_records(9, 0);
  set_home(bytes, 3, "555-1234");
  set_home(bytes, 5, "555-1234");
  dir.write("USERS.BBS", bytes);
  UserFileScan users(dir / "USERS.BBS", system_file_ops(), kUserRecordSize, tiny_slices(1));
  users.narrow(matcher);
  EXPECT_EQ(handed_out(users), (std::vector<std::uint32_t>{3, 4, 5}));
}

TEST(UserFileScan, StoppingEarlyLeavesNoWorkerBehind) {
  const char wanted[7] = {'5', '5', '5', '1', '2', '3', '4'};
  SevenDigitMatcher matcher;
  matcher.add(wanted);
  TempDir dir;
  auto bytes = numbered_records(300, 0);
  for (std::uint32_t n = 0; n < 300; n += 2) set_home(bytes, n, "555-1234");
  dir.write("USERS.BBS", bytes);
  for (int round = 0; round < 20; ++round) {
    UserFileScan users(dir / "USERS.BBS", system_file_ops(), kUserRecordSize, tiny_slices());
    users.narrow(matcher);
    ScannedRecord r;
    for (int k = 0; k < round; ++k) ASSERT_TRUE(users.next(r));
    EXPECT_EQ(r.index, round == 0 ? 0u : static_cast<std::uint64_t>(2 * (round - 1)));
  }  // each pass is dropped with its workers mid-file
}

TEST(UserFileScan, MissingFileIsNotOpenAndHandsOutNothing) {
  TempDir dir;
  UserFileScan users(dir / "USERS.BBS");
  EXPECT_FALSE(users.is_open());
  ScannedRecord r;
  EXPECT_FALSE(users.next(r));
}

// A read that fails is not the end of the file: the pass ends, hands out no record from
// the failed read on, and says why, by the pass alone and with workers (the failure in a
// slice a worker reads), with the records every match may need still ahead.
TEST(UserFileScan, AFailedReadEndsThePassAndIsTold) {
  const char wanted[7] = {'5', '5', '5', '1', '2', '3', '4'};
  SevenDigitMatcher matcher;
  matcher.add(wanted);
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "workers" : "the pass alone");
    std::optional<UserScanLayout> layout;
    if (threads) layout = tiny_slices();
    TempDir dir;
    auto bytes = numbered_records(threads ? 30 : 5000, 0);
    set_home(bytes, threads ? 29 : 4999, "555-1234");  // the match lies past the failure
    dir.write("USERS.BBS", bytes);
    FaultyFileOps ops;
    ops.fail(FileCall::read, 2, EIO);
    UserFileScan users(dir / "USERS.BBS", ops, kUserRecordSize, layout);
    ASSERT_TRUE(users.is_open());
    users.narrow(matcher);
    const std::vector<std::uint32_t> got = handed_out(users);
    EXPECT_EQ(users.read_error(), EIO);
    EXPECT_TRUE(std::find(got.begin(), got.end(), threads ? 29u : 4999u) == got.end());
  }
  // A file read to its end has none.
  TempDir dir;
  dir.write("USERS.BBS", numbered_records(3, 0));
  UserFileScan users(dir / "USERS.BBS");
  EXPECT_EQ(handed_out(users).size(), 3u);
  EXPECT_EQ(users.read_error(), 0);
}

// A folder or a FIFO of that name is not opened as a user file (a FIFO would hold the pass
// up for ever).
TEST(UserFileScan, OnlyARegularFileIsOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir / "USERS.BBS");
  UserFileScan folder(dir / "USERS.BBS");
  EXPECT_FALSE(folder.is_open());
  EXPECT_EQ(errno, EISDIR);
  ASSERT_EQ(::mkfifo((dir / "FIFO.BBS").c_str(), 0600), 0);
  UserFileScan fifo(dir / "FIFO.BBS");
  EXPECT_FALSE(fifo.is_open());
  EXPECT_EQ(errno, kErrorIsFifo);
}

}  // namespace
}  // namespace rv::test
