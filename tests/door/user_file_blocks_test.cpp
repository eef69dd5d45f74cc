// UserFileBlocks: the user file in blocks of whole records, read into a page-aligned buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "door/caller/user_file.h"
#include "harness/temp_dir.h"

namespace rv::test {
namespace {

// Every record carries its own index in its first four bytes, so a lost, doubled or
// reordered record shows.
std::vector<std::uint8_t> numbered_records(std::uint32_t count, std::size_t tail) {
  std::vector<std::uint8_t> bytes(count * kUserRecordSize + tail, 0xAA);
  for (std::uint32_t n = 0; n < count; ++n)
    for (int b = 0; b < 4; ++b)
      bytes[n * kUserRecordSize + static_cast<std::size_t>(b)] =
          static_cast<std::uint8_t>(n >> (8 * b));
  return bytes;
}

TEST(UserFileBlocks, HandsOutEveryWholeRecordOnceInOrderFromPageAlignedBlocks) {
  struct Case {
    std::uint32_t records;
    std::size_t tail;
  };
  // Empty, one record, a piece of a record alone, one block exactly, blocks and a short tail.
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 100}, Case{2048, 0}, Case{5000, 157}}) {
    TempDir dir;
    dir.write("USERS.BBS", numbered_records(c.records, c.tail));
    UserFileBlocks users(dir / "USERS.BBS");
    ASSERT_TRUE(users.is_open());
    EXPECT_EQ(users.records(), c.records);
    std::uint32_t next = 0;
    for (auto block = users.next_block(); !block.empty(); block = users.next_block()) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % 4096, 0u);
      ASSERT_EQ(block.size() % kUserRecordSize, 0u);
      for (std::size_t at = 0; at < block.size(); at += kUserRecordSize, ++next) {
        std::uint32_t index = 0;
        for (int b = 3; b >= 0; --b) index = (index << 8) | block[at + static_cast<std::size_t>(b)];
        ASSERT_EQ(index, next) << c.records << " records";
      }
    }
    EXPECT_EQ(next, c.records);
  }
}

TEST(UserFileBlocks, MissingFileIsNotOpenAndHandsOutNothing) {
  TempDir dir;
  UserFileBlocks users(dir / "USERS.BBS");
  EXPECT_FALSE(users.is_open());
  EXPECT_TRUE(users.next_block().empty());
}

}  // namespace
}  // namespace rv::test
