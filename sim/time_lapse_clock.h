// A real clock in time lapse: every wait takes a tenth (or 1/factor) of its time and the
// calendar runs that much faster, so a real-process test of the real door gets through its
// 35-second and minute-long waits in seconds. Waits still block on the real clock, in poll()
// on the real descriptors. PacedClock does the opposite for the virtual clock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "common/platform/clock.h"

namespace rv {

class TimeLapseClock : public Clock {
 public:
  TimeLapseClock(Clock& real, int factor)
      : real_(real),
        factor_(std::max(1, factor)),
        start_real_ms_(real.now_ms()),
        start_time_(real.time()) {}

  std::int64_t now_ms() override { return (real_.now_ms() - start_real_ms_) * factor_; }
  std::int64_t time() override { return start_time_ + now_ms() / 1000; }
  std::tm local_time(std::int64_t t) override { return real_.local_time(t); }
  TimeOfDay time_of_day() override {
    const std::int64_t ms = now_ms();
    return time_of_day_of(local_time(start_time_ + ms / 1000), (ms % 1000) / 10);
  }
  void delay_ms(std::int64_t ms) override {
    before_wait();
    real_.delay_ms(real(ms));
  }
  bool wait_until(std::optional<std::int64_t> deadline_ms,
                  std::initializer_list<WaitSource*> sources) override {
    before_wait();
    if (!deadline_ms) return real_.wait_until(std::nullopt, sources);
    const std::int64_t left = std::max<std::int64_t>(0, *deadline_ms - now_ms());
    return real_.wait_until(real_.now_ms() + real(left), sources);
  }

 private:
  std::int64_t real(std::int64_t lapsed_ms) const { return (lapsed_ms + factor_ - 1) / factor_; }

  Clock& real_;
  std::int64_t factor_;
  std::int64_t start_real_ms_;
  std::int64_t start_time_;
};

}  // namespace rv
