// The PC text screen model: window, colours, cursor, output with wrap and scroll, and
// saving and restoring a rectangle.
#include "common/platform/screen.h"

#include <cstdarg>
#include <cstdio>

namespace rv {

Screen::Screen() = default;

void Screen::window(int left, int top, int right, int bottom) {
  // Like the PC console: an impossible window is ignored.
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom)
    return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  cx_ = left_;
  cy_ = top_;
  changed();
}

void Screen::textcolor(int color) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (color & 0x0F));
}

void Screen::textbackground(int color) {
  attr_ = static_cast<std::uint8_t>((attr_ & 0x0F) | ((color & 0x07) << 4));
}

void Screen::clrscr() {
  for (int y = top_; y <= bottom_; ++y)
    for (int x = left_; x <= right_; ++x) cells_[idx(x, y)] = Cell{' ', attr_};
  cx_ = left_;
  cy_ = top_;
  changed();
}

void Screen::gotoxy(int x, int y) {
  int sx = left_ + x - 1, sy = top_ + y - 1;
  if (x < 1 || y < 1 || sx > right_ || sy > bottom_) return;
  cx_ = sx;
  cy_ = sy;
  changed();  // a renderer shows the cursor where typing goes
}

void Screen::scroll_up() {
  for (int y = top_; y < bottom_; ++y)
    for (int x = left_; x <= right_; ++x) cells_[idx(x, y)] = cells_[idx(x, y + 1)];
  for (int x = left_; x <= right_; ++x) cells_[idx(x, bottom_)] = Cell{' ', attr_};
}

void Screen::put(std::string_view bytes) {
  for (char raw : bytes) {
    auto c = static_cast<std::uint8_t>(raw);
    switch (c) {
      case 7:
        ++beeps_;
        if (observer_) observer_->beep();
        break;
      case 8:
        if (cx_ > left_) --cx_;
        break;
      case 10:
        if (cy_ < bottom_) {
          ++cy_;
        } else {
          scroll_up();
        }
        break;
      case 13:
        cx_ = left_;
        break;
      default:
        cells_[idx(cx_, cy_)] = Cell{c, attr_};
        if (++cx_ > right_) {
          cx_ = left_;
          if (cy_ < bottom_) {
            ++cy_;
          } else {
            scroll_up();
          }
        }
    }
  }
  changed();
}

void Screen::cprintf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  auto len =
      static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1;
  put(std::string_view(buf, len));
}

std::vector<Cell> Screen::gettext(int left, int top, int right, int bottom) const {
  std::vector<Cell> out;
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom)
    return out;
  out.reserve(static_cast<std::size_t>((right - left + 1) * (bottom - top + 1)));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) out.push_back(cells_[idx(x, y)]);
  return out;
}

void Screen::puttext(int left, int top, int right, int bottom, const std::vector<Cell>& cells) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom)
    return;
  std::size_t need = static_cast<std::size_t>((right - left + 1) * (bottom - top + 1));
  if (cells.size() < need) return;
  std::size_t i = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) cells_[idx(x, y)] = cells[i++];
  changed();
}

std::string Screen::row_text(int y) const {
  return text(1, y, kCols, y);
}

std::string Screen::text(int left, int top, int right, int bottom) const {
  std::string out;
  for (int y = top; y <= bottom; ++y) {
    if (y != top) out.push_back('\n');
    for (int x = left; x <= right; ++x) out.push_back(static_cast<char>(cells_[idx(x, y)].ch));
  }
  return out;
}

void Screen::changed() {
  if (observer_) observer_->screen_changed();
}

}  // namespace rv
