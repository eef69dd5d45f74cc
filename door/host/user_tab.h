// Synchronet's user base, data/user/user.tab: one line per user (the user's number is the
// line's, from 1), 1000 bytes with its LF, fields in a fixed order each ended by a TAB and
// the rest of the line TABs. The door reads the alias, the real name, the telephone
// number, the misc bits (hex; deleted and inactive users are passed over) and the level.
// Read only, without a lock: Synchronet's own count of its users reads the file the same
// way, and a read never waits on a node that holds a record's lock.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Tells whether a line's telephone field may be one of up to two wanted numbers: the
// field (up to its TAB or a line end, as far as the run keeps a number, 19 characters)
// ends, its punctuation aside, in a wanted number's seven digits. Told on the line's
// bytes without taking the line apart: the field is found by counting TABs a word at a
// time.
class UserTabPhoneFilter {
 public:
  void want(const SevenDigits& digits) {
    if (count_ < 2) wanted_[count_++] = digits;
  }
  bool wants_any() const { return count_ > 0; }
  bool may_match(std::span<const std::uint8_t> line) const;

 private:
  SevenDigits wanted_[2]{};
  int count_ = 0;
};

// Where field n of a line starts (past its n-th TAB); npos when the line has fewer TABs.
std::size_t user_tab_field_start(std::span<const std::uint8_t> line, std::size_t n);

}  // namespace rv
