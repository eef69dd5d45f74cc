// A clock whose every wait also ends when a stop is requested, and which then throws
// StopRequested from that wait, so a run stops at the first wait after the request
// whatever routine is waiting. The clock it wraps does the waiting; a stop that is not
// armed (none given, or disarmed while the run winds down) changes nothing. Hooks belong
// to the wrapped clock: its before-wait hook runs at each of its waits.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "common/platform/clock.h"
#include "common/platform/stop_request.h"

namespace rv {

// Thrown from a wait of a StoppableClock once its stop has been requested.
struct StopRequested {
  int signal_number;
};

class StoppableClock : public Clock {
 public:
  StoppableClock(Clock& inner, StopRequest* stop) : inner_(inner), stop_(stop) {}

  std::int64_t time() override { return inner_.time(); }
  std::tm local_time(std::int64_t t) override { return inner_.local_time(t); }
  TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  std::int64_t now_ms() override { return inner_.now_ms(); }
  void delay_ms(std::int64_t ms) override;
  // Second by second, each second a stoppable pause; a clock that takes the whole wait in
  // one step (the demo's pacing) gets it whole, with the stop looked at before and after.
  void delay_ms_counted(std::int64_t ms,
                        const std::function<void(std::int64_t)>& each_second) override;
  bool counts_in_one_step() const override { return inner_.counts_in_one_step(); }
  bool wait_until(std::optional<std::int64_t> deadline_ms,
                  std::initializer_list<WaitSource*> sources) override;

  // From now on waits neither watch the stop nor throw: the run's own way out may wait.
  void disarm() { armed_ = false; }
  bool armed() const { return armed_ && stop_ != nullptr; }
  Clock& inner() { return inner_; }
  // Throws StopRequested when armed and a stop has been requested: for a step that does
  // not wait (a file written) to see a stop that came during it.
  void check();

 private:
  Clock& inner_;
  StopRequest* stop_;
  bool armed_ = true;
};

}  // namespace rv
