// Texts around the curses screen: the screen model left as plain text at the end, and the
// notice for a terminal that is too small.
#include "common/protocol/terminal_notes.h"

#include "common/cp437.h"

namespace rv {
namespace {

// Covers code points up to U+FFFF in one to three bytes, which is enough for every glyph of code
// page 437. U+2588, the full block, comes out as E2 96 88.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool blank(char32_t cp) {
  return cp == U' ' || cp == 0xA0;
}

}  // namespace

std::string screen_as_text(const Screen& screen, bool utf8) {
  std::vector<std::string> rows;
  int first = 0, last = 0;
  for (int y = 1; y <= Screen::kRows; ++y) {
    std::string row;
    std::size_t kept = 0;
    for (int x = 1; x <= Screen::kCols; ++x) {
      char32_t cp = cp437_to_unicode(screen.cell(x, y).ch);
      if (!utf8 && cp > 0x7E) cp = U'?';
      append_utf8(row, blank(cp) ? U' ' : cp);
      // The length in bytes, not cells, up to the last glyph that shows, so the resize below never
      // cuts a UTF-8 sequence.
      if (!blank(cp)) kept = row.size();
    }
    row.resize(kept);
    if (!row.empty()) {
      // Rows count from 1, so 0 means that no row with text has been met yet.
      if (first == 0) first = y;
      last = y;
    }
    rows.push_back(std::move(row));
  }
  std::string out;
  if (first == 0) return out;
  // Empty rows between the first and the last stay as bare line feeds, which keeps the vertical
  // layout.
  for (int y = first; y <= last; ++y) out += rows[static_cast<std::size_t>(y - 1)] + "\n";
  return out;
}

std::vector<std::string> wrap_words(std::string_view text, int width) {
  std::vector<std::string> lines;
  // A width of 0 would keep the cutting loop below running for ever, since erasing 0 characters
  // never shortens the line.
  if (width < 1) return lines;
  const auto w = static_cast<std::size_t>(width);
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    // Only spaces were left, so there is no further word.
    if (word.empty()) break;
    // The 1 is the joining space: at width 10, "hello" and "term" make exactly 10 and share a
    // line, while "hello" and "world" make 11 and do not.
    if (!line.empty() && line.size() + 1 + word.size() > w) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // At width 4, "abcdefghij" gives "abcd" and "efgh"; "ij" stays in line, so the next word can
    // still join it.
    while (line.size() > w) {  // a word longer than the whole line
      lines.push_back(line.substr(0, w));
      line.erase(0, w);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> too_small_notice(int cols, int rows, std::string_view hint) {
  std::string text = "This program needs a terminal of 80 x 25; this one is " +
                     std::to_string(cols) + " x " + std::to_string(rows) +
                     ". Enlarge the window, or ask for 80 x 25: in xterm and its kin "
                     "printf '\\e[8;25;80t' (or resize -s 25 80), in tmux "
                     "tmux resize-window -x 80 -y 25, in screen C-a :height 25.";
  if (!hint.empty()) {
    text += ' ';
    text += hint;
  }
  return wrap_words(text, cols);
}

}  // namespace rv
