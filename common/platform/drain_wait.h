// Waiting for a driver to send what it was handed, on the clock: a driver does not report
// its queue emptying, so the wait looks at the queue every kDrainLookMs, and it gives up
// once the queue has not moved for a while (flow control held off for good, a far end that
// takes nothing), so no way out hangs on it.
#pragma once

#include <functional>

#include "common/platform/clock.h"

namespace rv {

inline constexpr int kDrainLookMs = 2;

// Waits until queued() is 0, for as long as it keeps changing: stall_ms on the clock
// without a change ends the wait. queued() is asked first at once, then after every look;
// it may hand over more of what is waiting before it answers. True when it reached 0.
bool drain_while_moving(Clock& clock, int stall_ms, const std::function<int()>& queued);

}  // namespace rv
