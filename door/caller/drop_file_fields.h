// Reading the BBS's binary files at fixed offsets, from the bytes read from the file: a
// field the bytes do not hold whole reads as zero (never as the part of it that is there),
// words are little-endian, texts are a length byte followed by the characters and are cut
// to the size of their field.
#pragma once

#include <cstdint>
#include <span>

#include "common/fixed_text.h"
#include "door/caller/user_file.h"

namespace rv {

// Fills out with the bytes at offset; all zero unless the file holds every one of them.
inline void read_bytes(std::span<const std::uint8_t> file, long offset,
                       std::span<std::uint8_t> out) {
  const bool whole = offset >= 0 && static_cast<std::size_t>(offset) <= file.size() &&
                     file.size() - static_cast<std::size_t>(offset) >= out.size();
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = whole ? file[static_cast<std::size_t>(offset) + i] : 0;
}

inline std::uint8_t read_byte(std::span<const std::uint8_t> file, long offset) {
  std::uint8_t b[1];
  read_bytes(file, offset, b);
  return b[0];
}

inline std::uint16_t read_word(std::span<const std::uint8_t> file, long offset) {
  std::uint8_t b[2];
  read_bytes(file, offset, b);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// A length-prefixed text from the bytes of its field (the length byte first) into dst: at
// most max_chars (and dst's capacity - 1) characters, so an oversize length byte never pulls
// in the next field; a NUL among them ends the text early, and a text the bytes do not hold
// whole is empty.
template <std::size_t N>
void pstring_from(std::span<const std::uint8_t> field, std::size_t max_chars, Text<N>& dst) {
  static_assert(N >= 1);
  std::size_t length = field.empty() ? 0 : field[0];
  if (length > max_chars) length = max_chars;
  if (length > N - 1) length = N - 1;
  if (field.size() < 1 + length) length = 0;
  for (std::size_t i = 0; i < length; ++i) dst[i] = static_cast<char>(field[1 + i]);
  dst[length] = '\0';
}

// The same text read from the file's bytes at offset; a text they do not hold whole is
// empty.
template <std::size_t N>
void read_pstring(std::span<const std::uint8_t> file, long offset, std::size_t max_chars,
                  Text<N>& dst) {
  static_assert(N >= 1);
  std::uint8_t field[N]{};
  std::size_t length = read_byte(file, offset);
  if (length > max_chars) length = max_chars;
  if (length > N - 1) length = N - 1;
  field[0] = static_cast<std::uint8_t>(length);
  // All zero (an empty text) unless the file holds every character.
  read_bytes(file, offset + 1, std::span<std::uint8_t>(field + 1, length));
  pstring_from(std::span<const std::uint8_t>(field, 1 + length), max_chars, dst);
}

}  // namespace rv
