// The bounded drain wait: every look is a delay on the clock, so a test runs it on virtual
// time.
#include "common/platform/drain_wait.h"

#include <cstdint>

namespace rv {

bool drain_while_moving(Clock& clock, int stall_ms, const std::function<int()>& queued) {
  int last = -1;
  std::int64_t moved_at = clock.now_ms();
  for (;;) {
    const int now_queued = queued();
    if (now_queued == 0) return true;
    if (now_queued != last) {
      last = now_queued;
      moved_at = clock.now_ms();
    } else if (clock.now_ms() - moved_at >= stall_ms) {
      return false;
    }
    clock.delay_ms(kDrainLookMs);
  }
}

}  // namespace rv
