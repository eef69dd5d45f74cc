#include "common/platform/sim/virtual_clock.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace rv {

std::int64_t VirtualClock::at(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<std::int64_t>(::timegm(&t));
}

std::tm VirtualClock::local_time(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm out{};
  ::gmtime_r(&tt, &out);
  return out;
}

TimeOfDay VirtualClock::time_of_day() {
  std::tm t = local_time(time());
  TimeOfDay d;
  d.hour = static_cast<std::uint8_t>(t.tm_hour);
  d.minute = static_cast<std::uint8_t>(t.tm_min);
  d.second = static_cast<std::uint8_t>(t.tm_sec);
  d.hund = static_cast<std::uint8_t>((now_ % 1000) / 10);
  return d;
}

TimerId VirtualClock::schedule_at(std::int64_t at_ms, std::function<void()> action) {
  TimerId id = next_id_++;
  timers_.emplace(Key{at_ms, id}, std::move(action));
  timer_at_.emplace(id, at_ms);
  return id;
}

bool VirtualClock::cancel(TimerId id) {
  auto it = timer_at_.find(id);
  if (it == timer_at_.end()) return false;
  timers_.erase(Key{it->second, id});
  timer_at_.erase(it);
  return true;
}

bool VirtualClock::pending(TimerId id) const {
  return timer_at_.count(id) != 0;
}

std::optional<std::int64_t> VirtualClock::next_timer_ms() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

void VirtualClock::step_to(std::int64_t t) {
  paced_step_to(t, {});
}

// With pacing, the real time a step takes is spent watching the sources that have a
// descriptor (a real keyboard in the demo): a key typed meanwhile ends the step early, at
// the virtual moment it corresponds to.
bool VirtualClock::paced_step_to(std::int64_t t, std::initializer_list<WaitSource*> sources) {
  if (t <= now_) return false;
  const std::int64_t ms = t - now_;
  auto move = [&](std::int64_t by) {
    now_ += by;
    waited_ += by;
  };
  if (pace_ <= 0) {
    move(ms);
    return false;
  }
  using steady = std::chrono::steady_clock;
  const auto real_ms =
      std::min(static_cast<std::int64_t>(static_cast<double>(ms) * pace_), max_pace_step_);
  const auto start = steady::now();
  auto elapsed_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start).count();
  };
  std::vector<pollfd> fds;
  for (;;) {
    const std::int64_t left = real_ms - elapsed_ms();
    if (left <= 0) break;
    fds.clear();
    int limit = static_cast<int>(left);
    for (WaitSource* s : sources) {
      if (!s || s->poll_fd() < 0) continue;
      fds.push_back({s->poll_fd(), POLLIN, 0});
      if (int m = s->max_block_ms(); m >= 0 && m < limit) limit = m;
    }
    if (fds.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(left));
      break;
    }
    ::poll(fds.data(), fds.size(), limit);
    bool ready = false;
    for (WaitSource* s : sources) ready = ready || (s && s->poll_fd() >= 0 && s->ready());
    if (ready) {
      const double share =
          real_ms > 0 ? static_cast<double>(elapsed_ms()) / static_cast<double>(real_ms) : 1.0;
      move(std::clamp<std::int64_t>(static_cast<std::int64_t>(static_cast<double>(ms) * share), 0,
                                    ms));
      return true;
    }
  }
  move(ms);
  return false;
}

bool VirtualClock::fire_next(std::int64_t limit) {
  if (timers_.empty()) return false;
  auto first = timers_.begin();
  if (first->first.first > limit) return false;
  step_to(first->first.first);
  std::function<void()> action = std::move(first->second);
  timer_at_.erase(first->first.second);
  timers_.erase(first);
  firing_ = true;
  action();
  firing_ = false;
  return true;
}

void VirtualClock::run_due() {
  if (firing_) return;
  while (fire_next(now_)) {
  }
}

void VirtualClock::advance(std::int64_t ms) {
  if (ms <= 0) return;
  const std::int64_t target = now_ + ms;
  while (fire_next(target)) {
  }
  step_to(target);
}

bool VirtualClock::wait_until(std::optional<std::int64_t> deadline_ms,
                              std::initializer_list<WaitSource*> sources) {
  before_wait();
  auto any_ready = [&] {
    for (WaitSource* s : sources)
      if (s && s->ready()) return true;
    return false;
  };
  if (any_ready()) return true;
  std::optional<std::int64_t> wake = deadline_ms;
  for (WaitSource* s : sources) {
    if (!s) continue;
    auto e = s->next_event_ms();
    if (e && (!wake || *e < *wake)) wake = e;
  }
  // A timer due before the wake-up ends the wait at its own time: it may have changed
  // anything the waiting routine watches.
  auto timer = next_timer_ms();
  const bool timer_first = timer && (!wake || *timer <= *wake);
  if (timer_first) wake = timer;
  if (!wake) throw EndlessWait();
  if (paced_step_to(*wake, sources)) return true;
  if (timer_first) {
    // It and everything else due at the same moment happen at once.
    while (fire_next(now_)) {
    }
  }
  return any_ready();
}

}  // namespace rv
