// USERS.BBS, the BBS's user file: fixed 158-byte records, of which the door reads the name,
// the two telephone numbers and the security level (user_scan.h reads the file).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace rv {

inline constexpr std::size_t kUserRecordSize = 158;

namespace user_offset {
inline constexpr std::size_t name = 0, city = 36, home_phone = 78, data_phone = 91, security = 132;
}

// How many characters each counted text of a record holds behind its length byte. A larger
// length byte never reaches into the next field.
namespace user_field_chars {
inline constexpr std::size_t name = 35, city = 25, phone = 12;
}

// A length-prefixed text of a record: the length byte at off, then the characters. The text
// is cut to the field's max_chars, to what dst holds and to the record, and ends at a NUL
// among its characters.
void copy_counted_text(std::span<const std::uint8_t> record, std::size_t off, std::size_t max_chars,
                       std::span<char> dst);

std::uint16_t word_at(std::span<const std::uint8_t> record, std::size_t off);

// Tells whether a record's telephone field can match one of the caller's numbers still
// being searched for: the field, read as copy_counted_text reads it with `max_chars`,
// must be at least seven characters long and end (its punctuation aside)
// in the caller's exchange and last four digits. That is exactly when splitting it gives
// the caller's exchange and last four. Checked straight on the record's bytes: nearly every
// field ends in four digits that are not the last four of a wanted number and holds no
// NUL, which a few word operations without branches tell.
class SevenDigitMatcher {
 public:
  void clear() { count_ = 0; }
  void add(const char (&digits)[7]) {
    if (count_ >= 2) return;
    std::memcpy(wanted_[count_], digits, 7);
    std::memcpy(&last_four_[count_], digits + 3, 4);
    if (count_ == 0) last_four_[1] = last_four_[0];
    ++count_;
  }
  bool empty() const { return count_ == 0; }

  // Whether either telephone field of a record can match: matches() on the home and on the
  // data number. For a whole record both fields are first told apart from a match at
  // once, with a single branch: a field shorter than seven characters, or one whose last
  // four characters are digits other than a wanted last four with no NUL before them,
  // cannot match.
  [[gnu::always_inline]] bool matches_either(std::span<const std::uint8_t> record) const {
    constexpr std::size_t home = user_offset::home_phone, data = user_offset::data_phone;
    constexpr std::size_t chars = user_field_chars::phone;
    if (count_ == 0) return false;
    if (std::endian::native == std::endian::little && record.size() >= 158) {
      const bool home_out = cannot_match(record.data() + home);
      const bool data_out = cannot_match(record.data() + data);
      if (home_out & data_out) return false;
    }
    return matches(record, home, chars) || matches(record, data, chars);
  }

  [[gnu::always_inline]] bool matches(std::span<const std::uint8_t> record, std::size_t off,
                                      std::size_t max_chars) const {
    if (count_ == 0 || off >= record.size()) return false;
    const std::size_t readable = record.size() - off - 1;
    std::size_t n = record[off];
    if (n > max_chars) n = max_chars;
    if (n > readable) n = readable;
    if (n < 7) return false;
    const std::uint8_t* text = record.data() + off + 1;
    if (std::endian::native == std::endian::little && n <= 23 && off >= 3 &&
        off + 24 <= record.size()) {
      // The same test over a fixed window of three words from the length byte on, so the
      // loads do not wait for the length: a NUL counts only among the n characters (the
      // lowest zero byte of a word is always flagged, so none is missed).
      const std::uint8_t* field = record.data() + off;
      const std::uint64_t w0 = load(field), w1 = load(field + 8), w2 = load(field + 16);
      std::uint32_t tail;
      std::memcpy(&tail, text + n - 4, 4);
      const std::uint64_t nul = (zero_bytes(w0) & low_bytes(n + 1) & ~std::uint64_t{0xFF}) |
                                (zero_bytes(w1) & low_bytes(n + 1 - 8)) |
                                (zero_bytes(w2) & low_bytes(n + 1 < 16 ? 0 : n + 1 - 16));
      if (four_digits(tail) & (tail != last_four_[0]) & (tail != last_four_[1]) & (nul == 0))
        return false;
    } else if (n <= 23) {
      // Three words that together cover exactly the length byte and the n characters: the
      // length byte (at least 7, so never a NUL) and the first seven, the last eight, and
      // the eight after the first seven, or the last eight again when the text is short.
      const std::uint64_t first = load(text - 1), last = load(text + n - 8);
      const std::uint64_t middle = load(text + std::min<std::ptrdiff_t>(7, std::ptrdiff_t(n) - 8));
      std::uint32_t tail;
      std::memcpy(&tail, text + n - 4, 4);
      const bool nul = (zero_bytes(first) | zero_bytes(middle) | zero_bytes(last)) != 0;
      if (four_digits(tail) & (tail != last_four_[0]) & (tail != last_four_[1]) & !nul)
        return false;
    }
    return ends_in_wanted_digits(text, nul_cut(text, n));
  }

 private:
  // A twelve-character field from its length byte on, with at least 24 bytes readable.
  [[gnu::always_inline]] bool cannot_match(const std::uint8_t* field) const {
    const std::size_t length = field[0];
    const std::size_t n = std::clamp<std::size_t>(length, 7, 12);
    std::uint32_t tail;
    std::memcpy(&tail, field + n - 3, 4);
    // The characters before the last four: the low n - 4 bytes of the word after the
    // length byte (the lowest zero byte of a word is always flagged, so none is missed).
    const std::uint64_t nul = zero_bytes(load(field + 1)) & (~std::uint64_t{0} >> (8 * (12 - n)));
    return (length < 7) |
           (four_digits(tail) & (tail != last_four_[0]) & (tail != last_four_[1]) & (nul == 0));
  }

  static std::uint64_t load(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }

  // A mask of the low k bytes of a word (k past 8 is all of them).
  static std::uint64_t low_bytes(std::size_t k) {
    return k >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1;
  }

  // Non-zero when a byte of v is 0 (the classic test; exact for "is there one").
  static std::uint64_t zero_bytes(std::uint64_t v) {
    return (v - 0x0101010101010101u) & ~v & 0x8080808080808080u;
  }

  // Whether all four bytes are '0' to '9': the high half of each is 3, and stays 3 when 6
  // is added (which carries '9' + 1 and above into the next half).
  static bool four_digits(std::uint32_t four) {
    return ((four & 0xF0F0F0F0u) == 0x30303030u) &
           (((four + 0x06060606u) & 0xF0F0F0F0u) == 0x30303030u);
  }

  static bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

  // Where a NUL cuts the n characters at text (n itself when none does).
  static std::size_t nul_cut(const std::uint8_t* text, std::size_t n) {
    const void* nul = std::memchr(text, 0, n);
    return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - text) : n;
  }

  // The last seven digits of the n characters at text, compared with the wanted numbers.
  bool ends_in_wanted_digits(const std::uint8_t* text, std::size_t n) const {
    if (n < 7) return false;
    char last[7];
    std::size_t missing = 7;
    for (std::size_t i = n; i-- > 0 && missing > 0;)
      if (is_digit(text[i])) last[--missing] = static_cast<char>(text[i]);
    if (missing > 0) return false;
    for (int k = 0; k < count_; ++k)
      if (std::memcmp(last, wanted_[k], 7) == 0) return true;
    return false;
  }

  char wanted_[2][7]{};
  // The last four digits of each wanted number as four bytes read from memory; a single
  // wanted number fills both.
  std::uint32_t last_four_[2]{};
  int count_ = 0;
};

}  // namespace rv
