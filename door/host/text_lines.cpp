/*
 * Cuts a byte buffer into lines once, in the constructor, and answers later lookups from the
 * recorded offsets. The text is viewed, not copied, so the buffer must outlive the object. Each
 * lookup builds on a simpler one down to at(), so a line past the end gives empty text and no
 * number.
 */
#include "door/host/text_lines.h"

#include <cstring>

namespace rv {

TextLines::TextLines(std::span<const std::uint8_t> bytes)
    : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {
  std::size_t at = 0;
  while (at < text_.size()) {
    const std::size_t lf = text_.find('\n', at);
    TextLine line;
    line.start = at;
    if (lf == std::string_view::npos) {
      line.length = text_.size() - at;
      // A last line without its end; a lone CR there is still its end's first half.
      if (line.length > 0 && text_[text_.size() - 1] == '\r') {
        --line.length;
        line.end_length = 1;
      }
      lines_.push_back(line);
      break;
    }
    line.length = lf - at;
    line.end_length = 1;
    if (line.length > 0 && text_[lf - 1] == '\r') {
      --line.length;
      line.end_length = 2;
    }
    lines_.push_back(line);
    // After a final LF this equals the size and the loop ends, so "a\r\n" is one line, with no
    // empty second one.
    at = lf + 1;
  }
}

const TextLine* TextLines::at(std::size_t n) const {
  if (n == 0 || n > lines_.size()) return nullptr;
  return &lines_[n - 1];
}

std::string_view TextLines::line(std::size_t n) const {
  const TextLine* l = at(n);
  if (!l) return {};
  return text_.substr(l->start, l->length);
}

std::string TextLines::trimmed(std::size_t n) const {
  std::string_view s = line(n);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

std::optional<unsigned long> TextLines::number(std::size_t n, unsigned long max) const {
  const std::string s = trimmed(n);
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  unsigned long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned long>(c - '0');
    // Cut at each digit so that a long number cannot wrap; with max 255, "999" goes 9, 99, 255.
    if (v > max) v = max;
  }
  return v;
}

}  // namespace rv
