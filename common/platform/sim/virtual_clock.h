// A clock on which no wait takes real time: every wait moves virtual time straight to the
// next event of its sources or to its deadline. Its calendar time is taken as local time,
// so tests choose weekdays and hours directly.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "common/platform/clock.h"

namespace rv {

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
  void delay_ms(std::int64_t ms) override { advance(ms); }
  bool wait_until(std::optional<std::int64_t> deadline_ms,
                  std::initializer_list<WaitSource*> sources) override;

  // Moves virtual time forward (tests, simulated peers).
  void advance(std::int64_t ms);
  // Demo pacing: each virtual millisecond also takes `factor` real milliseconds (0 = none;
  // one step sleeps at most max_step_ms).
  void set_pace(double factor, std::int64_t max_step_ms = 1500) {
    pace_ = factor;
    max_pace_step_ = max_step_ms;
  }
  // Total virtual ms spent in waits and delays.
  std::int64_t waited_ms() const { return waited_; }

 private:
  std::int64_t epoch_;
  std::int64_t now_ = 0;
  std::int64_t waited_ = 0;
  double pace_ = 0;
  std::int64_t max_pace_step_ = 1500;
};

// A wait with neither a deadline nor any coming event would never end.
struct EndlessWait : std::runtime_error {
  EndlessWait() : std::runtime_error("virtual wait without deadline and without events") {}
};

}  // namespace rv
