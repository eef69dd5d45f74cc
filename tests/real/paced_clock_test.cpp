// The demo's paced clock over the virtual clock: it adds real time to the door's waits and
// takes nothing from the simulated world's order; a key typed during a paced step ends it.
// Real time passes here, so the test is among the real ones; it asserts only lower bounds on
// it.
#include "sim/paced_clock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "common/platform/polled_source.h"

namespace rv {
namespace {

using steady = std::chrono::steady_clock;

// A source with a descriptor, as the real keyboard is: ready once a byte is in the pipe.
struct PipeSource : WaitSource, PolledSource {
  PipeSource() {
    if (::pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~PipeSource() override {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  bool ready() override {
    pollfd p{fds[0], POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  int poll_fd() const override { return fds[0]; }
  void press() { EXPECT_EQ(::write(fds[1], "k", 1), 1); }
  int fds[2];
};

TEST(PacedClock, WithoutPaceItIsTheVirtualClock) {
  VirtualClock virtual_clock;
  PacedClock clock(virtual_clock);
  std::vector<std::int64_t> fired;
  virtual_clock.schedule_at(30'000, [&] { fired.push_back(virtual_clock.now()); });
  virtual_clock.schedule_at(10'000, [&] { fired.push_back(virtual_clock.now()); });
  clock.delay_ms(60'000);
  EXPECT_EQ(clock.now_ms(), 60'000);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{10'000, 30'000}));
  EXPECT_FALSE(clock.wait_until(90'000, {}));
  EXPECT_EQ(clock.now_ms(), 90'000);
}

TEST(PacedClock, ADelayTakesRealTimeAndFiresTheTimersAtTheirVirtualTimes) {
  VirtualClock virtual_clock;
  PacedClock clock(virtual_clock, 1.0, 1500);
  std::vector<std::int64_t> fired;
  virtual_clock.schedule_at(20, [&] { fired.push_back(virtual_clock.now()); });
  virtual_clock.schedule_at(40, [&] { fired.push_back(virtual_clock.now()); });
  const auto start = steady::now();
  clock.delay_ms(60);
  EXPECT_GE(steady::now() - start, std::chrono::milliseconds(60));
  EXPECT_EQ(clock.now_ms(), 60);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{20, 40}));
  EXPECT_EQ(virtual_clock.waited_ms(), 60);
}

TEST(PacedClock, AKeyDuringAPacedWaitEndsItEarly) {
  VirtualClock virtual_clock;
  PacedClock clock(virtual_clock, 1.0, 120'000);
  PipeSource keyboard;
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    keyboard.press();
  });
  const bool ready = clock.wait_until(120'000, {&keyboard});
  typist.join();
  EXPECT_TRUE(ready);
  EXPECT_LT(clock.now_ms(), 120'000) << "the step ran to its end";
}

TEST(PacedClock, TheHookRunsBeforeEveryWait) {
  VirtualClock virtual_clock;
  PacedClock clock(virtual_clock, 1.0, 5);
  int hooks = 0;
  clock.set_before_wait([&] { ++hooks; });
  clock.delay_ms(5);
  clock.wait_until(10, {});
  EXPECT_EQ(hooks, 2);
}

}  // namespace
}  // namespace rv
