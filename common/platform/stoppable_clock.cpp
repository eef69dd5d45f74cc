// The clock wrapper that ends a wait with StopRequested once a stop is asked for.
#include "common/platform/stoppable_clock.h"

#include <array>
#include <cstddef>

namespace rv {

void StoppableClock::check() {
  if (!armed() || stop_->signal_number() == 0) return;
  stop_->acknowledge();
  throw StopRequested{stop_->signal_number()};
}

void StoppableClock::delay_ms(std::int64_t ms) {
  if (!armed()) {
    inner_.delay_ms(ms);
    return;
  }
  check();
  // A pause is a wait on the stop alone, up to the pause's end.
  const std::int64_t end = inner_.now_ms() + ms;
  while (inner_.now_ms() < end) {
    inner_.wait_until(end, {stop_});
    check();
  }
}

void StoppableClock::delay_ms_counted(std::int64_t ms,
                                      const std::function<void(std::int64_t)>& each_second) {
  if (!inner_.counts_in_one_step()) {
    count_by_seconds(ms, each_second);
    return;
  }
  if (armed()) check();
  inner_.delay_ms_counted(ms, each_second);
  if (armed()) check();
}

bool StoppableClock::wait_until(std::optional<std::int64_t> deadline_ms,
                                std::initializer_list<WaitSource*> sources) {
  if (!armed()) return inner_.wait_until(deadline_ms, sources);
  check();
  // The door's waits watch at most three sources; the stop is one more. Absent sources
  // are null, which every clock skips.
  constexpr std::size_t kMost = 4;
  std::array<WaitSource*, kMost> s{};
  std::size_t n = 0;
  for (WaitSource* source : sources) {
    if (n == kMost) return inner_.wait_until(deadline_ms, sources);  // no room: as it was
    s[n++] = source;
  }
  const bool ready = inner_.wait_until(deadline_ms, {s[0], s[1], s[2], s[3], stop_});
  check();  // the stop was not what ended the wait: what did is among the given sources
  return ready;
}

}  // namespace rv
