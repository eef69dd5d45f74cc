// A long wait shown on the local screen: what the door waits for and the seconds left, at
// the right end of the output window's last row, drawn over the cells there and put back as
// they were when the wait ends (or whenever the door is about to draw something else). Only
// the local screen sees it: nothing goes to the line, the log or the drop file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/screen.h"

namespace rv {

class Countdown {
 public:
  Countdown(Screen& screen, std::string what) : screen_(screen), what_(std::move(what)) {}
  ~Countdown() { erase(); }
  Countdown(const Countdown&) = delete;
  Countdown& operator=(const Countdown&) = delete;

  void show(std::int64_t seconds_left);
  void erase();

 private:
  Screen& screen_;
  std::string what_;
  bool shown_ = false;
  int left_ = 0, right_ = 0, row_ = 0;
  std::vector<Cell> saved_;
};

}  // namespace rv
