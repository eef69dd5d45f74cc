// Calendar time, local time, time of day with hundredths, and every wait of the programs.
// SystemClock waits for real; VirtualClock jumps straight to the next event or deadline,
// so minutes of door time pass in microseconds of a test.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>

#include "common/platform/wait_source.h"

namespace rv {

struct TimeOfDay {
  std::uint8_t minute = 0, hour = 0, hund = 0, second = 0;
};

// The time of day of a broken-down local time, and the hundredths into its second (0 to
// 99).
inline TimeOfDay time_of_day_of(const std::tm& t, std::int64_t hundredths) {
  TimeOfDay d;
  d.hour = static_cast<std::uint8_t>(t.tm_hour);
  d.minute = static_cast<std::uint8_t>(t.tm_min);
  d.second = static_cast<std::uint8_t>(t.tm_sec);
  d.hund = static_cast<std::uint8_t>(hundredths);
  return d;
}

class Clock {
 public:
  virtual ~Clock() = default;
  // Calendar time in whole seconds.
  virtual std::int64_t time() = 0;
  // Broken-down local time of a calendar time (tm_wday 0 = Sunday).
  virtual std::tm local_time(std::int64_t t) = 0;
  virtual TimeOfDay time_of_day() = 0;
  // Milliseconds on a steady scale, for deadlines.
  virtual std::int64_t now_ms() = 0;
  virtual void delay_ms(std::int64_t ms) = 0;
  void sleep_s(int seconds) { delay_ms(std::int64_t{seconds} * 1000); }
  // The same wait as delay_ms(ms), told to each_second with the milliseconds left at its
  // start and then once a second, for a countdown on the screen. A clock that paces its
  // waits for a watching person (the demo's) may take it in one step.
  virtual void delay_ms_counted(std::int64_t ms,
                                const std::function<void(std::int64_t)>& each_second) {
    count_by_seconds(ms, each_second);
  }
  // True for a clock whose delay_ms_counted takes the whole wait as one step: a wrapper then
  // hands the wait on whole instead of cutting it into seconds of its own.
  virtual bool counts_in_one_step() const { return false; }
  // Blocks until a source is ready, a simulated source's event time comes, or deadline_ms
  // (on the now_ms scale; nullopt waits without a deadline). Returns true when a source
  // is ready.
  virtual bool wait_until(std::optional<std::int64_t> deadline_ms,
                          std::initializer_list<WaitSource*> sources) = 0;

  // Run at the start of every wait (delay_ms and wait_until, before anything blocks): a
  // serial line that gathers the bytes sent between two waits hands them to its driver
  // here, so nothing sent before a wait is held back during it. One hook; nullptr clears.
  void set_before_wait(std::function<void()> hook) { before_wait_ = std::move(hook); }

 protected:
  void before_wait() {
    if (before_wait_) before_wait_();
  }
  // delay_ms_counted as most clocks take it: one delay_ms a second.
  void count_by_seconds(std::int64_t ms, const std::function<void(std::int64_t)>& each_second) {
    for (std::int64_t left = ms; left > 0;) {
      each_second(left);
      const std::int64_t step = left < 1000 ? left : 1000;
      delay_ms(step);
      left -= step;
    }
  }

 private:
  std::function<void()> before_wait_;
};

}  // namespace rv
