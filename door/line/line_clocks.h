// Deadlines of the line's waits: the clock's next minute (inactivity), a calendar time (the
// outdial call's limit), the earlier of two.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/platform/clock.h"

namespace rv {

// The steady-clock time at which the clock's minute next changes.
inline std::int64_t next_minute_change_ms(Clock& clock) {
  TimeOfDay now = clock.time_of_day();
  return clock.now_ms() + (60 - now.second) * std::int64_t{1000} - now.hund * std::int64_t{10};
}

// The steady-clock time at which calendar time reaches t (at once if it has).
inline std::int64_t calendar_deadline_ms(Clock& clock, std::int64_t t) {
  std::int64_t seconds = std::max<std::int64_t>(0, t - clock.time());
  std::int64_t into_second = seconds > 0 ? clock.time_of_day().hund * std::int64_t{10} : 0;
  return clock.now_ms() + seconds * 1000 - into_second;
}

inline std::optional<std::int64_t> earliest(std::optional<std::int64_t> a,
                                            std::optional<std::int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace rv
