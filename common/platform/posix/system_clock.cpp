// The real clock: calendar and local time, and waits in poll() on the sources' descriptors.
#include "common/platform/posix/system_clock.h"

#include <poll.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "common/platform/polled_source.h"
#include "common/platform/posix/steady_ms.h"

namespace rv {

std::int64_t SystemClock::time() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::tm SystemClock::local_time(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm out{};
  ::localtime_r(&tt, &out);
  return out;
}

TimeOfDay SystemClock::time_of_day() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  return time_of_day_of(local_time(static_cast<std::int64_t>(tv.tv_sec)), tv.tv_usec / 10000);
}

std::int64_t SystemClock::now_ms() {
  return steady_ms();
}

void SystemClock::delay_ms(std::int64_t ms) {
  before_wait();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SystemClock::wait_until(std::optional<std::int64_t> deadline_ms,
                             std::initializer_list<WaitSource*> sources) {
  before_wait();
  for (WaitSource* s : sources)
    if (s && s->ready()) return true;
  std::vector<pollfd> fds;
  int limit = -1;
  for (WaitSource* source : sources) {
    const PolledSource* s = polled_part(source);
    if (!s) continue;
    if (s->poll_fd() >= 0) fds.push_back({s->poll_fd(), POLLIN | POLLPRI, 0});
    if (s->change_fd() >= 0) fds.push_back({s->change_fd(), POLLIN, 0});
    int m = s->max_block_ms();
    if (m >= 0 && (limit < 0 || m < limit)) limit = m;
  }
  if (deadline_ms) {
    std::int64_t left = *deadline_ms - now_ms();
    if (left < 0) left = 0;
    if (limit < 0 || left < limit) limit = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
  }
  int rc = ::poll(fds.data(), fds.size(), limit);
  if (rc < 0 && errno != EINTR) delay_ms(limit < 0 ? 10 : std::min(limit, 10));
  for (WaitSource* s : sources)
    if (s && s->ready()) return true;
  return false;
}

}  // namespace rv
