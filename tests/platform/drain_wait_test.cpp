// The drain wait on virtual time: it ends as soon as the queue is empty, waits as long as
// the queue keeps moving, and gives up once it has stood still for the stall time.
#include "common/platform/drain_wait.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/virtual_clock.h"

namespace rv {
namespace {

constexpr int kStallMs = 2000;

struct DrainCase {
  const char* what;
  int start;          // bytes queued when the wait begins
  int sent_per_look;  // how many the driver sends between two looks
  int stops_at;       // the queue stands still from this size on
  bool drained;
  std::int64_t ends_at_ms;
};

TEST(DrainWait, EndsWhenEmptyOrOnceTheQueueStandsStill) {
  const std::vector<DrainCase> cases = {
      {.what = "nothing queued",
       .start = 0,
       .sent_per_look = 1,
       .stops_at = 0,
       .drained = true,
       .ends_at_ms = 0},
      {.what = "empties in three looks",
       .start = 3,
       .sent_per_look = 1,
       .stops_at = 0,
       .drained = true,
       .ends_at_ms = 3 * kDrainLookMs},
      // Slower than the stall time in all, but moving at every look.
      {.what = "slow but moving",
       .start = 2000,
       .sent_per_look = 1,
       .stops_at = 0,
       .drained = true,
       .ends_at_ms = 2000 * kDrainLookMs},
      {.what = "never moves",
       .start = 256,
       .sent_per_look = 0,
       .stops_at = 0,
       .drained = false,
       .ends_at_ms = kStallMs},
      // Moves for 10 looks, then stands still for the stall time from there.
      {.what = "stops halfway",
       .start = 20,
       .sent_per_look = 1,
       .stops_at = 10,
       .drained = false,
       .ends_at_ms = 10 * kDrainLookMs + kStallMs},
  };
  for (const DrainCase& c : cases) {
    VirtualClock clock;
    int queue = c.start;
    bool first = true;
    const bool drained = drain_while_moving(clock, kStallMs, [&] {
      if (!first && queue > c.stops_at) queue -= std::min(c.sent_per_look, queue - c.stops_at);
      first = false;
      return queue;
    });
    EXPECT_EQ(drained, c.drained) << c.what;
    EXPECT_EQ(clock.now_ms(), c.ends_at_ms) << c.what;
  }
}

}  // namespace
}  // namespace rv
