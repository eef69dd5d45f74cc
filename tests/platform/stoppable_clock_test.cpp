// The clock that ends every wait on a stop request: pauses and waits end at the request's
// moment and throw, a disarmed one waits as the wrapped clock does.
#include "common/platform/stoppable_clock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

#include "sim/sim_stop.h"
#include "sim/virtual_clock.h"

namespace rv {
namespace {

struct Never : WaitSource {
  bool ready() override { return false; }
};

TEST(StoppableClock, APauseEndsAtTheRequestAndThrows) {
  VirtualClock inner;
  SimStop stop;
  StoppableClock clock(inner, &stop);
  inner.schedule_in(12345, [&] { stop.request(SIGTERM); });
  try {
    clock.delay_ms(35000);
    FAIL() << "the pause did not end";
  } catch (const StopRequested& s) {
    EXPECT_EQ(s.signal_number, SIGTERM);
  }
  EXPECT_EQ(inner.now(), 12345);
}

TEST(StoppableClock, AWaitEndsAtTheRequestAndThrows) {
  VirtualClock inner;
  SimStop stop;
  StoppableClock clock(inner, &stop);
  Never a, b, c;
  inner.schedule_in(700, [&] { stop.request(SIGHUP); });
  EXPECT_THROW(clock.wait_until(60000, {&a, &b, &c}), StopRequested);
  EXPECT_EQ(inner.now(), 700);
  // A request already there ends the next wait before it waits at all.
  EXPECT_THROW(clock.delay_ms(1000), StopRequested);
  EXPECT_EQ(inner.now(), 700);
}

TEST(StoppableClock, WithoutARequestItWaitsAsTheClockItWraps) {
  VirtualClock inner;
  SimStop stop;
  StoppableClock clock(inner, &stop);
  int fired = 0;
  inner.schedule_in(400, [&] { ++fired; });
  clock.delay_ms(1000);
  EXPECT_EQ(inner.now(), 1000);
  EXPECT_EQ(fired, 1);
  Never a;
  EXPECT_FALSE(clock.wait_until(1500, {&a}));
  EXPECT_EQ(inner.now(), 1500);
}

TEST(StoppableClock, DisarmedItNeitherEndsWaitsNorThrows) {
  VirtualClock inner;
  SimStop stop;
  StoppableClock clock(inner, &stop);
  stop.request(SIGINT);
  clock.disarm();
  clock.delay_ms(3000);
  EXPECT_EQ(inner.now(), 3000);
  Never a;
  EXPECT_FALSE(clock.wait_until(4000, {&a}));
  EXPECT_EQ(inner.now(), 4000);
}

TEST(StoppableClock, WithoutAStopItIsTheClockItWraps) {
  VirtualClock inner;
  StoppableClock clock(inner, nullptr);
  clock.delay_ms(2500);
  EXPECT_EQ(inner.now(), 2500);
  EXPECT_EQ(clock.now_ms(), 2500);
}

// A clock that takes a counted wait in one step, as the demo's pacing does, and records it.
struct OneStepClock : VirtualClock {
  void delay_ms_counted(std::int64_t ms,
                        const std::function<void(std::int64_t)>& each_second) override {
    steps.push_back(ms);
    each_second(ms);
    delay_ms(ms);
  }
  bool counts_in_one_step() const override { return true; }
  std::vector<std::int64_t> steps;
};

TEST(StoppableClock, ACountedWaitGoesWholeToAClockThatTakesItInOneStep) {
  OneStepClock inner;
  SimStop stop;
  StoppableClock clock(inner, &stop);
  std::vector<std::int64_t> told;
  clock.delay_ms_counted(35000, [&](std::int64_t left) { told.push_back(left); });
  EXPECT_EQ(inner.steps, (std::vector<std::int64_t>{35000}));
  EXPECT_EQ(told, (std::vector<std::int64_t>{35000}));
  EXPECT_EQ(inner.now(), 35000);
}

TEST(StoppableClock, ACountedWaitOnAnyOtherClockCountsEachSecondAndEndsAtTheRequest) {
  VirtualClock inner;
  SimStop stop;
  StoppableClock clock(inner, &stop);
  std::vector<std::int64_t> told;
  inner.schedule_in(2500, [&] { stop.request(SIGTERM); });
  EXPECT_THROW(clock.delay_ms_counted(35000, [&](std::int64_t left) { told.push_back(left); }),
               StopRequested);
  EXPECT_EQ(told, (std::vector<std::int64_t>{35000, 34000, 33000}));
  EXPECT_EQ(inner.now(), 2500);
}

}  // namespace
}  // namespace rv
