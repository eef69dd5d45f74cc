// Fixed-capacity, NUL-terminated byte texts as the programs keep them: every copy and
// format is bounded by the destination's capacity and always leaves a terminating NUL.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace rv {

template <std::size_t N>
using Text = std::array<char, N>;

// The text up to its first NUL, never beyond the array.
inline std::string_view text_of(std::span<const char> buf) {
  const void* nul = std::memchr(buf.data(), 0, buf.size());
  std::size_t len =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buf.data()) : buf.size();
  return {buf.data(), len};
}

// The text as a string of its own, for formatting with %s: a fixed field read from a file
// need not hold a NUL.
inline std::string str(std::span<const char> buf) { return std::string(text_of(buf)); }

// Copies src, cut to capacity - 1 bytes, and terminates it. Returns the length stored.
inline std::size_t set_text(std::span<char> dst, std::string_view src) {
  if (dst.empty()) return 0;
  std::size_t n = src.size() < dst.size() - 1 ? src.size() : dst.size() - 1;
  if (n) std::memmove(dst.data(), src.data(), n);
  dst[n] = '\0';
  return n;
}

// Appends src to the text in dst, bounded by dst's capacity.
inline std::size_t append_text(std::span<char> dst, std::string_view src) {
  std::size_t have = text_of(dst).size();
  if (have >= dst.size()) return have;
  return have + set_text(dst.subspan(have), src);
}

inline void clear_text(std::span<char> dst) {
  if (!dst.empty()) dst[0] = '\0';
}

// printf into a fixed buffer; output longer than the buffer is cut.
[[gnu::format(printf, 2, 3)]] inline std::size_t format_text(std::span<char> dst, const char* fmt,
                                                             ...) {
  if (dst.empty()) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(dst.data(), dst.size(), fmt, ap);
  va_end(ap);
  if (n < 0) {
    dst[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(n) < dst.size() ? static_cast<std::size_t>(n) : dst.size() - 1;
}

// ASCII letter case folding, as the PC's string functions compare names.
inline char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline bool equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace rv
