// USERS.BBS, the BBS's user file: fixed 158-byte records, of which the door reads the name,
// the two telephone numbers and the security level. The file is read in large blocks of
// whole records, so a user file of tens of thousands of accounts costs little more than
// reading it once; a piece shorter than a record at the end is never read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <vector>

namespace rv {

inline constexpr std::size_t kUserRecordSize = 158;

namespace user_offset {
inline constexpr std::size_t name = 0, home_phone = 78, data_phone = 91, security = 132;
}

// A length-prefixed text of a record: the length byte at off, then the characters. The text
// is cut to what dst holds (and to the record), and ends at a NUL among its characters.
void copy_counted_text(std::span<const std::uint8_t> record, std::size_t off, std::span<char> dst);

std::uint16_t word_at(std::span<const std::uint8_t> record, std::size_t off);

// True when the counted text at off, read as copy_counted_text would read it into a buffer
// of capacity bytes, is at least seven characters long and its last seven digits are
// `digits`. This is the only way a telephone field can match a caller's number, checked
// straight on the record's bytes.
bool ends_in_digits(std::span<const std::uint8_t> record, std::size_t off, std::size_t capacity,
                    const char (&digits)[7]);

class UserFileBlocks {
 public:
  explicit UserFileBlocks(const std::filesystem::path& path);
  ~UserFileBlocks();
  UserFileBlocks(const UserFileBlocks&) = delete;
  UserFileBlocks& operator=(const UserFileBlocks&) = delete;

  bool is_open() const { return file_ != nullptr; }
  std::uint64_t records() const { return records_; }  // whole records when it was opened
  // The next block of whole records (a multiple of 158 bytes); empty at the end.
  std::span<const std::uint8_t> next_block();

 private:
  static constexpr std::size_t kBlockRecords = 4096;
  std::FILE* file_ = nullptr;
  std::uint64_t records_ = 0;
  std::uint64_t handed_out_ = 0;
  std::vector<std::uint8_t> block_;
};

}  // namespace rv
