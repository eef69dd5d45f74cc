// The virtual clock: waits jump straight to the next event or deadline, timers fire in
// order, and no wait takes real time.
#include "sim/virtual_clock.h"

#include "common/platform/scheduled_source.h"

namespace rv {

// Virtual time moves only in step_to(), which waits, delays and firing timers all go through. Each
// timer sits in two maps, one ordered by time for firing and one by id for cancelling, and both
// must change together. A wait asks its sources first, then jumps to the earliest event, fires
// what is due there and asks again.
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
  return time_of_day_of(local_time(time()), (now_ % 1000) / 10);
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
  // Time never runs backwards: a timer or deadline already past is handled at the current time.
  if (t <= now_) return;
  waited_ += t - now_;
  now_ = t;
}

bool VirtualClock::fire_next(std::int64_t limit) {
  if (timers_.empty()) return false;
  auto first = timers_.begin();
  if (first->first.first > limit) return false;
  step_to(first->first.first);
  // The action is moved out and its timer removed from both maps before it runs, so it can
  // schedule or cancel others freely, and cancelling its own id returns false.
  std::function<void()> action = std::move(first->second);
  timer_at_.erase(first->first.second);
  timers_.erase(first);
  firing_ = true;
  action();
  firing_ = false;
  return true;
}

void VirtualClock::run_due() {
  // Actions may query a line, which calls back here; without this check other timers would fire in
  // the middle of one.
  if (firing_) return;
  while (fire_next(now_)) {
  }
}

void VirtualClock::advance(std::int64_t ms) {
  if (ms <= 0) return;
  // The target is fixed before any timer fires. From 0, advance(100) with a timer at 30 that
  // schedules another 50 ms later fires them at 30 and 80, then ends at 100.
  const std::int64_t target = now_ + ms;
  while (fire_next(target)) {
  }
  step_to(target);
}

std::optional<std::int64_t> VirtualClock::wake_ms(
    std::optional<std::int64_t> deadline_ms, std::initializer_list<WaitSource*> sources) const {
  std::optional<std::int64_t> wake = deadline_ms;
  for (WaitSource* source : sources) {
    const ScheduledSource* s = scheduled_part(source);
    if (!s) continue;
    auto e = s->next_event_ms();
    if (e && (!wake || *e < *wake)) wake = e;
  }
  // A timer due before the wake-up ends the wait at its own time: it may have changed
  // anything the waiting routine watches.
  auto timer = next_timer_ms();
  if (timer && (!wake || *timer <= *wake)) wake = timer;
  return wake;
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
  const std::optional<std::int64_t> wake = wake_ms(deadline_ms, sources);
  if (!wake) throw EndlessWait();
  const auto timer = next_timer_ms();
  step_to(*wake);
  if (timer && *timer <= *wake) {
    // It and everything else due at the same moment happen at once.
    while (fire_next(now_)) {
    }
  }
  // False does not mean the deadline has passed: a timer may have ended the wait early with no
  // source ready, so the caller has to check the time itself.
  return any_ready();
}

}  // namespace rv
