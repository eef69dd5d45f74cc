// What the real line backends' tests wait with: each wait is for what the test expects,
// bounded by a patience long enough that only a fault (never a busy machine) runs it out.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "common/platform/polled_source.h"
#include "common/platform/serial_line.h"

namespace rv::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kPatienceMs = 10000;

// The line's descriptor for poll(); -1 when it has none (a closed line).
inline int poll_fd_of(const WaitSource& source) {
  const PolledSource* polled = polled_part(&source);
  return polled ? polled->poll_fd() : -1;
}

// Reads from fd until `count` bytes came, the far end closed, or the patience ran out.
inline Bytes read_bytes(int fd, std::size_t count) {
  Bytes out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (out.size() < count && std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    std::uint8_t chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

// Waits on the line's descriptor (bounded) until the predicate holds; `events` says whether
// the predicate waits for input, for room to send, or both.
template <typename Pred>
bool wait_until(SerialLine& line, Pred pred, short events = POLLIN) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    pollfd p{poll_fd_of(line), events, 0};
    ::poll(&p, p.fd >= 0 ? 1 : 0, 20);
  }
  return true;
}

// Sends each byte once the line has room for it, then hands the queue over; false when the
// line had no room within the patience.
inline bool send_bytes(SerialLine& line, const Bytes& bytes) {
  for (std::uint8_t b : bytes) {
    if (!wait_until(line, [&] { return line.can_send(); })) return false;
    line.send(b);
  }
  line.flush_output();
  return true;
}

}  // namespace rv::test
