// The demo's clock: the virtual clock, with each wait also taking a slice of real time so
// a person can follow it.
#include "sim/paced_clock.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "common/platform/polled_source.h"

namespace rv {

// Spends the real time of each step first and then advances the virtual clock by that step, so
// timers on the way come due at their own virtual times.
void PacedClock::delay_ms(std::int64_t ms) {
  before_wait();
  const std::int64_t target = inner_.now_ms() + ms;
  // One step to each timer on the way, as the virtual clock fires them.
  while (factor_ > 0 && inner_.now_ms() < target) {
    inner_.run_due();
    const auto timer = inner_.next_timer_ms();
    const std::int64_t now = inner_.now_ms();
    // From 100 towards 1000 with a timer at 400, the first step is 300. An overdue timer gives a
    // step of zero, which ends the pacing and leaves the rest to the inner clock.
    const std::int64_t step_end = timer && *timer < target ? std::max(*timer, now) : target;
    if (step_end <= now) break;
    pace(step_end - now, {});
    inner_.advance(step_end - now);
  }
  // With factor_ at 0 this is the whole wait. The lower bound covers a timer callback that moved
  // the clock past the target.
  inner_.delay_ms(std::max<std::int64_t>(0, target - inner_.now_ms()));
}

bool PacedClock::wait_until(std::optional<std::int64_t> deadline_ms,
                            std::initializer_list<WaitSource*> sources) {
  before_wait();
  if (factor_ > 0) {
    bool ready = false;
    for (WaitSource* s : sources) ready = ready || (s && s->ready());
    const auto wake = inner_.wake_ms(deadline_ms, sources);
    if (!ready && wake && *wake > inner_.now_ms()) {
      // A value means a source became ready early, so only the virtual time gone by is added. When
      // the pace runs out, the inner wait below does the advancing.
      if (auto gone = pace(*wake - inner_.now_ms(), sources)) {
        inner_.advance(*gone);
        return true;
      }
    }
  }
  return inner_.wait_until(deadline_ms, sources);
}

std::optional<std::int64_t> PacedClock::pace(std::int64_t ms,
                                             std::initializer_list<WaitSource*> sources) {
  using steady = std::chrono::steady_clock;
  // 5000 virtual ms at factor 0.5 take 2500 real ms, or max_step_ms_ if that is less. Fractions
  // are cut off, so 1 ms at 0.5 takes no real time.
  const auto real_ms =
      std::min(static_cast<std::int64_t>(static_cast<double>(ms) * factor_), max_step_ms_);
  const auto start = steady::now();
  auto elapsed_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start).count();
  };
  std::vector<pollfd> fds;
  for (;;) {
    const std::int64_t left = real_ms - elapsed_ms();
    if (left <= 0) return std::nullopt;
    fds.clear();
    int limit = static_cast<int>(left);
    for (WaitSource* source : sources) {
      const PolledSource* s = polled_part(source);
      if (!s || s->poll_fd() < 0) continue;
      fds.push_back({s->poll_fd(), POLLIN, 0});
      if (s->change_fd() >= 0) fds.push_back({s->change_fd(), POLLIN, 0});
      // Limits one poll, not the whole pace: the loop then checks readiness and polls again. A
      // negative value sets no limit.
      if (int m = s->max_block_ms(); m >= 0 && m < limit) limit = m;
    }
    if (fds.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(left));
      return std::nullopt;
    }
    ::poll(fds.data(), fds.size(), limit);
    // Readiness is asked of the sources, not read from the poll result, so a timeout or a wake-up
    // without data just goes round again.
    bool ready = false;
    for (WaitSource* s : sources) {
      const PolledSource* polled = polled_part(s);
      ready = ready || (polled && polled->poll_fd() >= 0 && s->ready());
    }
    if (ready) {
      // If 1000 virtual ms are paced over 500 real ms and a source is ready after 200, the share
      // is 0.4 and 400 is returned.
      const double share =
          real_ms > 0 ? static_cast<double>(elapsed_ms()) / static_cast<double>(real_ms) : 1.0;
      return std::clamp<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(ms) * share), 0,
                                      ms);
    }
  }
}

}  // namespace rv
