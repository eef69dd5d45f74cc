// WaitPacer: a wait that slept before it ended is followed by the next at once; one that
// ended at once with nothing ready makes the next start a millisecond later.
#include "door/line/wait_pacer.h"

#include <gtest/gtest.h>

#include "common/platform/scheduled_source.h"
#include "sim/virtual_clock.h"

namespace rv::test {
namespace {

// Never ready; a wait on it ends at its next event (a carrier change, say).
struct ChangeAt : WaitSource, ScheduledSource {
  std::int64_t at = 0;
  bool ready() override { return false; }
  std::optional<std::int64_t> next_event_ms() const override { return at; }
};

TEST(WaitPacer, AWaitThatSleptIsFollowedAtOnceOneThatDidNotByAMillisecond) {
  VirtualClock clock(0);
  WaitPacer pacer(clock);
  ChangeAt change;
  change.at = 500;
  pacer.wait(10'000, {&change});  // sleeps until the change at 500
  EXPECT_EQ(clock.now(), 500);
  pacer.wait(10'000, {&change});  // the change is due now: no pause before looking again
  EXPECT_EQ(clock.now(), 500);
  // A source that keeps signalling: from now on one look per millisecond.
  for (std::int64_t k = 1; k <= 3; ++k) {
    change.at = clock.now();
    pacer.wait(10'000, {&change});
    EXPECT_EQ(clock.now(), 500 + k);
  }
  // A deadline reached is no empty wake.
  change.at = 20'000;
  pacer.wait(clock.now(), {&change});
  const std::int64_t after_deadline = clock.now();
  change.at = after_deadline;
  pacer.wait(10'000, {&change});
  EXPECT_EQ(clock.now(), after_deadline);
}

}  // namespace
}  // namespace rv::test
