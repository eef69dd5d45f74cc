// Milliseconds on the monotonic clock, for the deadlines of the real backends' own bounded
// waits (a connect, a hand-over on leaving).
#pragma once

#include <chrono>
#include <cstdint>

namespace rv {

inline std::int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace rv
