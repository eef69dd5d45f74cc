// The wait for room to send one byte: the line has room and an empty transmitter, or the
// deadline passed first.
#pragma once

#include <cstdint>

#include "common/platform/clock.h"
#include "common/platform/serial_line.h"
#include "door/line/wait_pacer.h"

namespace rv {

// True once the line can take a byte; false when deadline_ms came first.
inline bool wait_for_room(SerialLine& line, Clock& clock, std::int64_t deadline_ms) {
  WaitPacer pacer(clock);
  while (!line.can_send()) {
    if (clock.now_ms() >= deadline_ms) return false;
    pacer.wait(deadline_ms, {&line.transmit_ready()});
  }
  return true;
}

}  // namespace rv
