// The 80 x 25 PC text screen as plain data: cells of (code page 437 byte, attribute), a
// current window, colours and cursor, and the console operations both programs use. Tests
// read cells directly; the terminal backend draws the model into a real terminal.
//
// Attribute byte: low four bits foreground (0-15), bits 4-6 background (0-7).
// Coordinates passed to window() are screen coordinates, those passed to gotoxy() are
// window coordinates; both count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Told when the model changes, so a renderer can draw it.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void screen_changed() = 0;
  virtual void beep() {}
};

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  Screen();

  // Console operations.
  void window(int left, int top, int right, int bottom);
  void textcolor(int color);
  void textbackground(int color);
  void clrscr();
  void gotoxy(int x, int y);
  // Draws bytes at the cursor: BEL beeps, BS moves one column left but not past the
  // window's left edge, LF moves one row down in the same column, CR moves to the window's
  // first column; every other byte is drawn as its glyph. Wraps at the window's right edge
  // and scrolls inside the window at its bottom.
  void put(std::string_view bytes);
  void put_char(std::uint8_t c) { put(std::string_view(reinterpret_cast<const char*>(&c), 1)); }
  // printf, then put(); the formatted text is cut at 1024 bytes.
  [[gnu::format(printf, 2, 3)]] void cprintf(const char* fmt, ...);
  // Save and restore a rectangle (screen coordinates, inclusive), row by row.
  std::vector<Cell> gettext(int left, int top, int right, int bottom) const;
  void puttext(int left, int top, int right, int bottom, const std::vector<Cell>& cells);

  // State, for tests and the renderer.
  const Cell& cell(int x, int y) const { return cells_[idx(x, y)]; }  // screen coords, from 1
  std::string row_text(int y) const;                                  // the 80 bytes of a row
  std::string text(int left, int top, int right, int bottom) const;   // rows joined by '\n'
  int cursor_x() const { return cx_; }                                // screen coordinates, from 1
  int cursor_y() const { return cy_; }
  int where_x() const { return cx_ - left_ + 1; }  // window coordinates, from 1
  int where_y() const { return cy_ - top_ + 1; }
  std::uint8_t attribute() const { return attr_; }
  int foreground() const { return attr_ & 0x0F; }
  int background() const { return (attr_ >> 4) & 0x07; }
  int win_left() const { return left_; }
  int win_top() const { return top_; }
  int win_right() const { return right_; }
  int win_bottom() const { return bottom_; }
  int beeps() const { return beeps_; }

  void set_observer(ScreenObserver* observer) { observer_ = observer; }

 private:
  static int idx(int x, int y) { return (y - 1) * kCols + (x - 1); }
  void scroll_up();
  void changed();

  std::array<Cell, kCols * kRows> cells_{};
  int left_ = 1, top_ = 1, right_ = kCols, bottom_ = kRows;
  int cx_ = 1, cy_ = 1;
  std::uint8_t attr_ = 0x07;
  int beeps_ = 0;
  ScreenObserver* observer_ = nullptr;
};

}  // namespace rv
