// The virtual clock at a pace a person can follow, for the demo: every wait and delay also
// takes real time, `factor` real milliseconds for each virtual one, at most max_step_ms for
// one step (from one event of the simulated world to the next), so long waits stay short.
// Meanwhile it watches the wait's sources that have a descriptor (the demo's real keyboard):
// a key typed during a step ends it early, at the virtual moment that corresponds to it.
//
// It only adds the real time; what happens, and in which virtual order, is the virtual
// clock's alone. With factor 0 it adds nothing. TimeLapseClock does the opposite for the real
// clock.
#pragma once

#include <cstdint>

#include "sim/virtual_clock.h"

namespace rv {

class PacedClock : public Clock {
 public:
  explicit PacedClock(VirtualClock& inner, double factor = 0, std::int64_t max_step_ms = 1500)
      : inner_(inner), factor_(factor), max_step_ms_(max_step_ms) {}

  void set_pace(double factor, std::int64_t max_step_ms) {
    factor_ = factor;
    max_step_ms_ = max_step_ms;
  }

  std::int64_t time() override { return inner_.time(); }
  std::tm local_time(std::int64_t t) override { return inner_.local_time(t); }
  TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  std::int64_t now_ms() override { return inner_.now_ms(); }
  void delay_ms(std::int64_t ms) override;
  // One paced step, as delay_ms: a long wait is cut to the step's length however it is told.
  void delay_ms_counted(std::int64_t ms,
                        const std::function<void(std::int64_t)>& each_second) override {
    each_second(ms);
    delay_ms(ms);
  }
  bool counts_in_one_step() const override { return factor_ > 0; }
  bool wait_until(std::optional<std::int64_t> deadline_ms,
                  std::initializer_list<WaitSource*> sources) override;

 private:
  // Spends the real time of a step of `ms` virtual milliseconds, watching the sources; the
  // virtual milliseconds gone when a source became ready, or nothing.
  std::optional<std::int64_t> pace(std::int64_t ms, std::initializer_list<WaitSource*> sources);

  VirtualClock& inner_;
  double factor_;
  std::int64_t max_step_ms_;
};

}  // namespace rv
