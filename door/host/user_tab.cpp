/*
 * Reads single fields out of user.tab lines by counting TABs, without splitting the whole line.
 * Both the record reader and the phone filter find their fields through user_tab_field_start. The
 * filter works on raw bytes and builds no strings, so it can rule a line out before a full read.
 */
#include "door/host/user_tab.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rv {

namespace {

std::uint32_t hex_value(std::string_view text) {
  std::uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    // Each digit shifts in four bits: "41" gives 0x41, which has both the deleted and the inactive
    // bit set.
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return v;
}

std::uint16_t decimal_word(std::string_view text) {
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned long>(c - '0');
    if (v > 65535) v = 65535;
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

std::string_view user_tab_field_of(std::span<const std::uint8_t> line, std::size_t n) {
  const std::size_t start = user_tab_field_start(line, n);
  if (start == std::string_view::npos) return {};
  const char* p = reinterpret_cast<const char*>(line.data()) + start;
  const std::size_t left = line.size() - start;
  const void* tab = std::memchr(p, '\t', left);
  std::string_view field(p,
                         tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - p) : left);
  // The last field has no TAB after it, so the line's LF would otherwise stay in it.
  if (const std::size_t lf = field.find('\n'); lf != std::string_view::npos)
    field = field.substr(0, lf);
  return field;
}

bool read_user_tab_line(std::span<const std::uint8_t> line, std::uint64_t number,
                        UserTabRecord& record) {
  // Tested before anything is stored, so a skipped user leaves the record as it was. A line
  // without this field reads as 0 and counts as active.
  if (hex_value(user_tab_field_of(line, user_tab_field::misc)) & (kUserDeleted | kUserInactive))
    return false;
  record.number = number;
  record.alias = std::string(user_tab_field_of(line, user_tab_field::alias));
  record.name = std::string(user_tab_field_of(line, user_tab_field::name));
  record.phone = std::string(user_tab_field_of(line, user_tab_field::phone));
  record.level = decimal_word(user_tab_field_of(line, user_tab_field::level));
  return true;
}

std::size_t user_tab_field_start(std::span<const std::uint8_t> line, std::size_t n) {
  if (n == 0) return 0;
  const std::uint8_t* p = line.data();
  const std::size_t size = line.size();
  std::size_t at = 0, left = n;
  // The lowest set bit is the first byte in memory only on a little-endian machine; elsewhere the
  // byte loop below does the whole line.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t tabs = 0x0909090909090909u, low7 = 0x7F7F7F7F7F7F7F7Fu;
    for (; at + 8 <= size; at += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + at, 8);
      // The XOR turns a TAB into 0 and any other byte into something else. A TAB in byte 2 then
      // leaves bit 23 set, and 23 / 8 + 1 makes the field start 3 bytes past at.
      const std::uint64_t t = w ^ tabs;
      // 0x80 in exactly the bytes that are TABs (no borrow reaches the next byte).
      for (std::uint64_t found = ~(((t & low7) + low7) | t | low7); found != 0; found &= found - 1)
        if (--left == 0) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8 + 1;
    }
  }
  // Takes the last bytes that do not fill a word, with left carried over from the words already
  // counted.
  for (; at < size; ++at)
    if (p[at] == '\t' && --left == 0) return at + 1;
  return std::string_view::npos;
}

bool UserTabPhoneFilter::may_match(std::span<const std::uint8_t> line) const {
  if (count_ == 0) return false;
  const std::size_t start = user_tab_field_start(line, user_tab_field::phone);
  if (start == std::string_view::npos) return false;
  // As far as the run keeps a number (19 characters), as split_number reads it.
  std::size_t end = start;
  const std::size_t most = std::min(line.size(), start + 19);
  while (end < most && line[end] != '\t' && line[end] != '\n') ++end;
  char last[7];
  // Filled from the back: "555-123-4567" gives "1234567". A field with fewer than seven digits
  // matches nothing.
  int missing = 7;
  for (std::size_t i = end; i-- > start && missing > 0;)
    if (line[i] >= '0' && line[i] <= '9') last[--missing] = static_cast<char>(line[i]);
  if (missing > 0) return false;
  for (int k = 0; k < count_; ++k)
    if (std::memcmp(last, wanted_[k].digits, 7) == 0) return true;
  return false;
}

}  // namespace rv
