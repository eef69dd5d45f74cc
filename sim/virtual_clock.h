// A clock on which no wait takes real time: every wait moves virtual time straight to the
// next event or to its deadline. Its calendar time is taken as local time, so tests choose
// weekdays and hours directly.
//
// The clock is also the simulated world's scheduler: a far end (a line's peer, a modem, a
// phone network) schedules its own timers here, and can cancel them before they fire.
// Timers fire in time order (in scheduling order at equal times) while time advances, and
// during a timer now_ms() is the timer's own time. A wait ends when any timer fires, so
// whoever waits looks again at everything it watches, as it does after a real wake-up.
//
// It never sleeps for real. The demo, which a person watches, wraps it in a PacedClock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "common/platform/clock.h"

namespace rv {

using TimerId = std::uint64_t;

class VirtualClock : public Clock {
 public:
  // Starts at the given local calendar time (seconds), 0 ms into that second.
  explicit VirtualClock(std::int64_t start_time = 0) : epoch_(start_time) {}

  // Convenience: a calendar time from local date and time fields (treated as UTC).
  static std::int64_t at(int year, int month, int day, int hour, int minute, int second = 0);

  std::int64_t time() override { return epoch_ + now_ / 1000; }
  std::tm local_time(std::int64_t t) override;
  TimeOfDay time_of_day() override;
  std::int64_t now_ms() override { return now_; }
  std::int64_t now() const { return now_; }
  void delay_ms(std::int64_t ms) override {
    before_wait();
    advance(ms);
  }
  bool wait_until(std::optional<std::int64_t> deadline_ms,
                  std::initializer_list<WaitSource*> sources) override;
  // The virtual time at which wait_until with these arguments ends when no source is ready
  // now: the earliest of the deadline, the sources' next events and the next timer; nothing
  // when there is none of them (the wait would never end).
  std::optional<std::int64_t> wake_ms(std::optional<std::int64_t> deadline_ms,
                                      std::initializer_list<WaitSource*> sources) const;

  // Runs `action` when virtual time reaches at_ms (at once on the next advance or wait if
  // that time has passed). The id cancels it.
  TimerId schedule_at(std::int64_t at_ms, std::function<void()> action);
  TimerId schedule_in(std::int64_t delay_ms, std::function<void()> action) {
    return schedule_at(now_ + delay_ms, std::move(action));
  }
  // Cancels a pending timer; false when it has fired already or never existed.
  bool cancel(TimerId id);
  bool pending(TimerId id) const;
  std::optional<std::int64_t> next_timer_ms() const;
  // Fires every timer already due (what a far end set for "now" has happened by the time
  // anyone looks). Does nothing from inside a timer.
  void run_due();

  // Moves virtual time forward, firing every timer on the way (tests, the demo).
  void advance(std::int64_t ms);
  // Total virtual ms spent in waits and delays.
  std::int64_t waited_ms() const { return waited_; }

 private:
  // Timers keyed by (time, sequence): time order, then scheduling order.
  using Key = std::pair<std::int64_t, TimerId>;
  void step_to(std::int64_t t);
  // Fires the earliest timer if it is due at or before `limit`; true if one fired.
  bool fire_next(std::int64_t limit);

  std::int64_t epoch_;
  std::int64_t now_ = 0;
  std::int64_t waited_ = 0;
  TimerId next_id_ = 1;
  std::map<Key, std::function<void()>> timers_;
  std::map<TimerId, std::int64_t> timer_at_;
  bool firing_ = false;
};

// A wait with neither a deadline nor any coming event would never end.
struct EndlessWait : std::runtime_error {
  EndlessWait() : std::runtime_error("virtual wait without deadline and without events") {}
};

}  // namespace rv
