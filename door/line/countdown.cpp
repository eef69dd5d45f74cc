#include "door/line/countdown.h"

#include <algorithm>

namespace rv {

namespace {

constexpr std::uint8_t kCountdownAttr = 0x0E;  // yellow on black

}  // namespace

void Countdown::show(std::int64_t seconds_left) {
  const std::string text =
      " " + what_ + ": " + std::to_string(std::max<std::int64_t>(0, seconds_left)) + " s ";
  if (!shown_) {
    row_ = screen_.win_bottom();
    right_ = screen_.win_right();
    left_ = std::max(screen_.win_left(), right_ - static_cast<int>(text.size()) - 5);
    saved_ = screen_.gettext(left_, row_, right_, row_);
    shown_ = true;
  }
  const std::size_t width = static_cast<std::size_t>(right_ - left_ + 1);
  std::vector<Cell> cells(width, Cell{' ', kCountdownAttr});
  // Right-aligned, so the seconds stay in place as they count down.
  const std::size_t n = std::min(text.size(), width);
  for (std::size_t i = 0; i < n; ++i)
    cells[width - n + i] =
        Cell{static_cast<std::uint8_t>(text[text.size() - n + i]), kCountdownAttr};
  // The cells left of the text keep what was there.
  for (std::size_t i = 0; i + n < width; ++i) cells[i] = saved_[i];
  screen_.puttext(left_, row_, right_, row_, cells);
}

void Countdown::erase() {
  if (!shown_) return;
  screen_.puttext(left_, row_, right_, row_, saved_);
  shown_ = false;
}

}  // namespace rv
