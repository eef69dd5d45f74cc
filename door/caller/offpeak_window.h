// The PC Pursuit network's off-peak window: all of Saturday and Sunday, and on weekdays
// from 18:15 to 06:45, both minutes included.
#pragma once

#include <ctime>

namespace rv {

inline bool in_offpeak_window(const std::tm& t) {
  if (t.tm_wday == 6 || t.tm_wday == 0) return true;
  if (t.tm_hour >= 7 && t.tm_hour <= 17) return false;
  if (t.tm_hour == 6 && t.tm_min > 45) return false;
  if (t.tm_hour == 18 && t.tm_min < 15) return false;
  return true;
}

}  // namespace rv
