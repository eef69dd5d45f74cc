// Synchronet's user base, data/user/user.tab: one line per user (the user's number is the
// line's, from 1), 1000 bytes with its LF, fields in a fixed order each ended by a TAB and
// the rest of the line TABs. The door reads the alias, the real name, the telephone
// number, the misc bits (hex; deleted and inactive users are passed over) and the level.
// Read only, without a lock: Synchronet's own count of its users reads the file the same
// way, and a read never waits on a node that holds a record's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace rv {

inline constexpr std::size_t kUserTabLine = 1000;

namespace user_tab_field {
inline constexpr std::size_t number = 0, alias = 1, name = 2, phone = 11, misc = 16, level = 49;
}
inline constexpr std::uint32_t kUserDeleted = 1u << 0, kUserInactive = 1u << 6;

// Field n of a line (up to its TAB, never past the line); empty when the line has fewer.
std::string_view user_tab_field_of(std::span<const std::uint8_t> line, std::size_t n);

struct UserTabRecord {
  std::uint64_t number = 0;  // the line's number, from 1
  std::string alias, name, phone;
  std::uint16_t level = 0;
};

// The user of one line; false for a deleted or inactive one.
bool read_user_tab_line(std::span<const std::uint8_t> line, std::uint64_t number,
                        UserTabRecord& record);

// The caller's exchange and last four digits, as the duplicate check compares them: a
// number matches when the last seven digits of its text are these.
struct SevenDigits {
  char digits[7];
};

// Every whole line of the file in order, in large reads; with wanted numbers, only the
// lines whose telephone field may match one of them come out (the rest are told apart on
// their bytes without being parsed).
class UserTabScan {
 public:
  explicit UserTabScan(const std::filesystem::path& path);
  ~UserTabScan();
  UserTabScan(const UserTabScan&) = delete;
  UserTabScan& operator=(const UserTabScan&) = delete;
  bool is_open() const { return fd_ >= 0; }
  int error_number() const { return error_; }
  void want(const SevenDigits& digits);
  void want_all() { all_ = true; }
  // The next user (deleted and inactive ones passed over); false at the end.
  bool next(UserTabRecord& record);

 private:
  bool refill();
  bool may_match(std::span<const std::uint8_t> line) const;

  int fd_ = -1;
  int error_ = 0;
  std::uint64_t lines_ = 0;  // whole lines when it was opened
  std::uint64_t base_ = 0;   // the first line in the buffer
  std::size_t filled_ = 0, at_ = 0;
  struct AlignedDelete {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{4096}); }
  };
  std::unique_ptr<std::uint8_t[], AlignedDelete> buffer_;
  SevenDigits wanted_[2]{};
  int count_ = 0;
  bool all_ = false;
};

}  // namespace rv
