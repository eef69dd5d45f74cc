// sysop: draws the sysop's status bar, the two bottom rows of the local screen with the
// caller's level, name, city, both numbers, line speed and minutes left.
#include <cstdio>
#include <string>
#include <vector>

#include "door/core/door.h"

namespace rv {

namespace {

// Draws one field of the bar at a screen position, in the current colours, cut at the
// screen's right edge. The cells are set directly: the bar's own row never wraps or
// scrolls, and a control byte in a caller's name shows as its glyph instead of moving the
// cursor.
void draw_field(Screen& screen, int column, int row, std::string_view text) {
  const auto room = static_cast<std::size_t>(Screen::kCols - column + 1);
  if (text.size() > room) text = text.substr(0, room);
  if (text.empty()) return;
  std::vector<Cell> cells;
  cells.reserve(text.size());
  for (char c : text) cells.push_back(Cell{static_cast<std::uint8_t>(c), screen.attribute()});
  screen.puttext(column, row, column + static_cast<int>(text.size()) - 1, row, cells);
}

std::string formatted(const char* label, long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%ld", label, value);
  return buf;
}

}  // namespace

// The sysop's status bar in rows 24 and 25 (black on light gray), drawn once; later local
// output scrolls in rows 1 to 23 above it, starting at the bottom.
void Door::draw_status_bar() {
  caller_now().update_time_left();
  Screen& s = platform_.screen;
  s.window(1, 1, 80, 25);
  s.textbackground(0);
  s.window(1, 24, 80, 25);
  s.textcolor(0);
  s.textbackground(7);
  s.clrscr();

  // A level above 32767 shows negative, as the BBS's own screens print it.
  const auto level = static_cast<std::int16_t>(caller_.level);
  draw_field(s, 1, 25, text_of(caller_.name));
  draw_field(s, 1, 24, formatted("Level ", level));
  draw_field(s, 20, 25, text_of(caller_.city));
  draw_field(s, 69, 24, formatted("Baud: ", caller_.baud));
  draw_field(s, 40, 24, "Home: " + std::string(text_of(caller_.numbers[0].typed)));
  draw_field(s, 40, 25, "Data: " + std::string(text_of(caller_.numbers[1].typed)));
  draw_field(s, 69, 25, formatted("Time: ", caller_now().time_left()));

  s.window(1, 1, 80, 23);
  s.textcolor(7);
  s.textbackground(0);
  s.gotoxy(1, 23);
}

}  // namespace rv
