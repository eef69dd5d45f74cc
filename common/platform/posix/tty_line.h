// A serial line on a tty device: termios raw mode, hardware flow control, carrier from
// TIOCMGET, DTR/RTS through TIOCMBIS/TIOCMBIC, input discarded with tcflush.
#pragma once

#include <string>

#include "common/platform/serial_line.h"

namespace rv {

// On failure, error holds the reason only (the caller names the port and device).
LineOpenResult open_tty_line(const std::string& device);

}  // namespace rv
