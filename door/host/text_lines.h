// A text drop file as lines: where each line's text starts and ends, and its line end
// (CR LF, LF, or none for a last line without one), so that a write-back can change one
// line's text and keep every other byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

struct TextLine {
  std::size_t start = 0;       // offset of the line's first byte
  std::size_t length = 0;      // the text, without its line end
  std::size_t end_length = 0;  // 2 for CR LF, 1 for LF, 0 for a last line without an end
};

class TextLines {
 public:
  explicit TextLines(std::span<const std::uint8_t> bytes);
  std::size_t count() const { return lines_.size(); }
  // Line n counted from 1, without its line end; empty when the file has fewer lines.
  std::string_view line(std::size_t n) const;
  const TextLine* at(std::size_t n) const;
  // The line's text with surrounding spaces and tabs taken off.
  std::string trimmed(std::size_t n) const;
  // The whole number at the start of the trimmed line (digits only); nothing when it does
  // not start with a digit. Values past `max` are cut to `max`.
  std::optional<unsigned long> number(std::size_t n, unsigned long max) const;

 private:
  std::string_view text_;
  std::vector<TextLine> lines_;
};

}  // namespace rv
