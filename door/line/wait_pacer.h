// Waits of the door's input and output loops. A wait that ends at once with nothing ready
// and its deadline not reached (a descriptor that keeps signalling after a hang-up) makes
// the next wait start 1 ms later, so no loop ever turns faster than one look at the line
// per millisecond. A wait that slept before it ended (a carrier change, the line's look
// at its carrier) is followed by the next at once.
#pragma once

#include <initializer_list>
#include <optional>

#include "common/platform/clock.h"

namespace rv {

class WaitPacer {
 public:
  explicit WaitPacer(Clock& clock) : clock_(clock) {}

  void wait(std::optional<std::int64_t> deadline_ms, std::initializer_list<WaitSource*> sources) {
    if (woke_at_once_) clock_.delay_ms(1);
    const std::int64_t began = clock_.now_ms();
    const bool ready = clock_.wait_until(deadline_ms, sources);
    const std::int64_t ended = clock_.now_ms();
    woke_at_once_ = !ready && (!deadline_ms || ended < *deadline_ms) && ended - began < 1;
  }

 private:
  Clock& clock_;
  bool woke_at_once_ = false;
};

}  // namespace rv
