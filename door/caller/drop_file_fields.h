// Reading the BBS's binary files at fixed offsets: bytes past the end of the file read as
// zero, words are little-endian, texts are a length byte followed by the characters and
// are cut to the capacity of the buffer they land in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "common/fixed_text.h"

namespace rv {

// Fills out with the bytes at offset; what the file does not hold is zero.
inline void read_bytes(std::FILE* file, long offset, std::span<std::uint8_t> out) {
  for (auto& b : out) b = 0;
  if (!file || std::fseek(file, offset, SEEK_SET) != 0) return;
  std::size_t got = std::fread(out.data(), 1, out.size(), file);
  (void)got;
}

inline std::uint8_t read_byte(std::FILE* file, long offset) {
  std::uint8_t b[1];
  read_bytes(file, offset, b);
  return b[0];
}

inline std::uint16_t read_word(std::FILE* file, long offset) {
  std::uint8_t b[2];
  read_bytes(file, offset, b);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// A length-prefixed text into dst: at most dst's capacity - 1 characters; a NUL among them
// (or the end of the file) ends the text early.
template <std::size_t N>
void read_pstring(std::FILE* file, long offset, Text<N>& dst) {
  static_assert(N >= 1);
  std::size_t length = read_byte(file, offset);
  if (length > N - 1) length = N - 1;
  std::uint8_t chars[N]{};
  read_bytes(file, offset + 1, std::span<std::uint8_t>(chars, length));
  for (std::size_t i = 0; i < length; ++i) dst[i] = static_cast<char>(chars[i]);
  dst[length] = '\0';
}

}  // namespace rv
