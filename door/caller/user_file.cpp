// The fields of a USERS.BBS record: its counted texts (name, numbers) and 16-bit words.
#include "door/caller/user_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rv {

namespace {

// Where a counted text's characters lie, cut to the field, the buffer's capacity, the record
// and the first NUL.
std::span<const std::uint8_t> counted_text(std::span<const std::uint8_t> record, std::size_t off,
                                           std::size_t max_chars, std::size_t capacity) {
  if (off >= record.size() || capacity == 0) return {};
  std::size_t length = record[off];
  length = std::min({length, max_chars, capacity - 1, record.size() - off - 1});
  auto text = record.subspan(off + 1, length);
  if (const void* nul = std::memchr(text.data(), 0, text.size()))
    text =
        text.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - text.data()));
  return text;
}

}  // namespace

void copy_counted_text(std::span<const std::uint8_t> record, std::size_t off, std::size_t max_chars,
                       std::span<char> dst) {
  if (dst.empty()) return;
  auto text = counted_text(record, off, max_chars, dst.size());
  if (!text.empty()) std::memcpy(dst.data(), text.data(), text.size());
  dst[text.size()] = '\0';
}

std::uint16_t word_at(std::span<const std::uint8_t> record, std::size_t off) {
  if (off + 1 >= record.size()) return 0;
  return static_cast<std::uint16_t>(record[off] | (record[off + 1] << 8));
}

}  // namespace rv
