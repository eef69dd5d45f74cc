// USERS.BBS, the BBS's user file: fixed 158-byte records, of which the door reads the name,
// the two telephone numbers and the security level. The file is read in large blocks of
// whole records, so a user file of tens of thousands of accounts costs little more than
// reading it once; a piece shorter than a record at the end is never read.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Tells whether a record's telephone field can match one of the caller's numbers still
// being searched for: the field, read as copy_counted_text reads it into a buffer of
// `capacity` bytes, must be at least seven characters long and end (its punctuation aside)
// in the caller's exchange and last four digits. That is exactly when splitting it gives
// the caller's exchange and last four; checked straight on the record's bytes, most fields
// are told apart by their last digit.
class SevenDigitMatcher {
 public:
  void clear() {
    count_ = 0;
    for (auto& position : accept_)
      for (std::size_t c = 0; c < 256; ++c) position[c] = (c >= '0' && c <= '9') ? 0 : kNotDigit;
  }
  void add(const char (&digits)[7]) {
    if (count_ >= 2) return;
    for (std::size_t m = 0; m < 7; ++m)
      accept_[m][static_cast<std::uint8_t>(digits[6 - m])] |=
          static_cast<std::uint8_t>(1u << count_);
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  SevenDigitMatcher() { clear(); }

  [[gnu::always_inline]] bool matches(std::span<const std::uint8_t> record, std::size_t off,
                                      std::size_t capacity) const {
    if (count_ == 0 || capacity == 0 || off >= record.size()) return false;
    const std::size_t readable = record.size() - off - 1;
    std::size_t n = record[off];
    if (n > capacity - 1) n = capacity - 1;
    if (n > readable) n = readable;
    if (n < 7) return false;
    const std::uint8_t* text = record.data() + off + 1;
    // Usually no NUL cuts the text short and its last character is a digit that none of
    // the numbers ends in: rejected at a glance.
    if (!has_nul(text, n, readable)) {
      if (accept_[0][text[n - 1]] == 0) return false;
    } else {
      n = nul_cut(text, n, readable);
      if (n < 7) return false;
    }
    return ends_in_wanted_digits(text, n);
  }

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

  // From the last character backwards, each digit narrows the numbers it can still be.
  bool ends_in_wanted_digits(const std::uint8_t* text, std::size_t n) const {
    unsigned open = (1u << count_) - 1;
    std::size_t m = 0;
    for (std::size_t i = n; i-- > 0 && m < 7;) {
      std::uint8_t which = accept_[m][text[i]];
      if (which == kNotDigit) continue;
      open &= which;
      if (open == 0) return false;
      ++m;
    }
    return m == 7;
  }

  // Whether a NUL lies among the n characters at text (n at most 19); true whenever it
  // cannot tell cheaply, which sends the caller the careful way.
  static bool has_nul(const std::uint8_t* text, std::size_t n, std::size_t readable) {
    if constexpr (std::endian::native != std::endian::little) return true;
    if (readable < 24 || n > 24) return true;
    auto zero_in = [&](std::size_t k) {
      std::uint64_t v;
      std::memcpy(&v, text + 8 * k, 8);
      std::size_t keep = n > 8 * k ? n - 8 * k : 0;
      // Bytes beyond the text are forced to be non-zero.
      v |= keep >= 8 ? 0 : ~std::uint64_t{0} << (8 * keep);
      return (v - kOnes) & ~v & kHighs;
    };
    std::uint64_t zero = zero_in(0) | zero_in(1) | zero_in(2);
    return zero != 0;
  }

  // Where a NUL cuts the n characters at text (n itself when none does); `readable` bytes
  // may be read from text. Eight bytes at a time where the record allows it.
  static std::size_t nul_cut(const std::uint8_t* text, std::size_t n, std::size_t readable) {
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; at < n && at + 8 <= readable; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + at, 8);
        // The lowest flagged byte of this classic test is always a true NUL.
        std::uint64_t zero = (word - kOnes) & ~word & kHighs;
        if (zero) {
          std::size_t cut = at + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
          return cut < n ? cut : n;
        }
      }
    }
    for (; at < n; ++at)
      if (text[at] == 0) return at;
    return n;
  }

  static constexpr std::uint8_t kNotDigit = 0x80;
  // accept_[m][c]: the numbers whose m-th digit from the end is c; kNotDigit for bytes
  // that are not digits.
  std::uint8_t accept_[7][256]{};
  int count_ = 0;
};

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
  static constexpr std::size_t kBlockRecords = 2048;
  std::FILE* file_ = nullptr;
  std::uint64_t records_ = 0;
  std::uint64_t handed_out_ = 0;
  std::vector<std::uint8_t> block_;
};

}  // namespace rv
