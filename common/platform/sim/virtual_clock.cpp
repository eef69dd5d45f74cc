#include "common/platform/sim/virtual_clock.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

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

void VirtualClock::advance(std::int64_t ms) {
  if (ms <= 0) return;
  now_ += ms;
  waited_ += ms;
  if (pace_ > 0) {
    auto real = static_cast<std::int64_t>(static_cast<double>(ms) * pace_);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(real, max_pace_step_)));
  }
}

bool VirtualClock::wait_until(std::optional<std::int64_t> deadline_ms,
                              std::initializer_list<WaitSource*> sources) {
  for (WaitSource* s : sources)
    if (s && s->ready()) return true;
  std::optional<std::int64_t> next = deadline_ms;
  for (WaitSource* s : sources) {
    if (!s) continue;
    auto e = s->next_event_ms();
    if (e && (!next || *e < *next)) next = e;
  }
  if (!next) throw EndlessWait();
  advance(*next - now_);
  for (WaitSource* s : sources)
    if (s && s->ready()) return true;
  return false;
}

}  // namespace rv
