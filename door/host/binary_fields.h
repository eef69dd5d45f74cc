// Fields of the BBS's binary files at fixed offsets, read from the file's bytes: a field
// the bytes do not hold whole reads as zero (never as the part of it that is there), words
// are little-endian, texts are a length byte followed by the characters, cut to the size of
// their field and ended early by a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace rv {

inline std::uint8_t byte_at(std::span<const std::uint8_t> b, std::size_t off) {
  return off < b.size() ? b[off] : 0;
}

inline std::uint16_t word_field(std::span<const std::uint8_t> b, std::size_t off) {
  if (off + 2 > b.size()) return 0;
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}

// The text of a length-prefixed field at off: at most max_chars characters; empty when the
// bytes do not hold all the characters its (cut) length byte claims.
inline std::string counted_field(std::span<const std::uint8_t> b, std::size_t off,
                                 std::size_t max_chars) {
  if (off >= b.size()) return {};
  std::size_t length = b[off];
  if (length > max_chars) length = max_chars;
  if (b.size() - off - 1 < length) return {};
  std::string text(reinterpret_cast<const char*>(b.data() + off + 1), length);
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace rv
