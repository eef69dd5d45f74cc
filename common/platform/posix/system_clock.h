// The real clock: local time from the C library, waits with poll() on the sources'
// descriptors, so a waiting program uses no CPU.
#pragma once

#include "common/platform/clock.h"

namespace rv {

class SystemClock : public Clock {
 public:
  std::int64_t time() override;
  std::tm local_time(std::int64_t t) override;
  TimeOfDay time_of_day() override;
  std::int64_t now_ms() override;
  void delay_ms(std::int64_t ms) override;
  bool wait_until(std::optional<std::int64_t> deadline_ms,
                  std::initializer_list<WaitSource*> sources) override;
};

}  // namespace rv
