// Texts the terminal writes around the curses screen: the screen model as plain text, left in
// the terminal when a program ends so its last messages stay readable, and the notice shown
// while the terminal is too small, wrapped at word boundaries to the width there is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/platform/screen.h"

namespace rv {

// The screen's rows from the first to the last that shows anything, trailing blanks cut,
// each ending in "\n"; glyphs as UTF-8, or '?' for non-ASCII ones when utf8 is false.
// Empty for a blank screen.
std::string screen_as_text(const Screen& screen, bool utf8);

// The too-small notice for a terminal of cols x rows, wrapped to cols (a word longer than a
// line is cut only then), with the hint as its last sentence.
std::vector<std::string> too_small_notice(int cols, int rows, std::string_view hint);

// Words of text on lines at most width long.
std::vector<std::string> wrap_words(std::string_view text, int width);

}  // namespace rv
