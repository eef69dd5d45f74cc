// Waits of the door's input and output loops. A wait that ends before its deadline with
// nothing ready (a carrier change, or a descriptor that keeps signalling after a hang-up)
// makes the next wait start 1 ms later, so no loop ever turns faster than one look at the
// line per millisecond.
#pragma once

#include <initializer_list>
#include <optional>

#include "common/platform/clock.h"

namespace rv {

class WaitPacer {
 public:
  explicit WaitPacer(Clock& clock) : clock_(clock) {}

  void wait(std::optional<std::int64_t> deadline_ms, std::initializer_list<WaitSource*> sources) {
    if (woke_empty_) clock_.delay_ms(1);
    const bool ready = clock_.wait_until(deadline_ms, sources);
    woke_empty_ = !ready && (!deadline_ms || clock_.now_ms() < *deadline_ms);
  }

 private:
  Clock& clock_;
  bool woke_empty_ = false;
};

}  // namespace rv
