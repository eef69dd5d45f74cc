// A serial line on a tty device.
//
// Opening keeps the speed the BBS set and switches the port to raw 8-bit input and output
// with CTS/RTS hardware flow control; CLOCAL is set so that the door's own DTR drop (and a
// caller who hangs up) never hangs up the descriptor, and HUPCL is cleared so that closing
// the port never drops the caller. Closing puts the saved settings back, with HUPCL still
// cleared: only the door's own DTR drop hangs up.
//
// Carrier comes from TIOCMGET (TIOCM_CD); DTR and RTS are switched with TIOCMBIS and
// TIOCMBIC. A device without modem status lines (a pty) reports carrier present and says
// so once through the notice handler; one that cannot switch DTR and RTS says so once too,
// the first time the door tries (its hang-up then rests on the modem's escape and hang-up
// command). Once the far end has closed (end of file, EIO, POLLHUP) the carrier counts as
// lost for good, and bytes sent then go nowhere.
//
// Sent bytes gather in a buffer of kTtySendBuffer bytes and reach the driver in one write
// when the door next waits or reads, or when the buffer is full; a gathering starts only
// when the driver's queue is empty, and DTR/RTS changes and closing let what was sent
// drain first. The door still checks room and carrier for every byte.
#pragma once

#include <cstddef>
#include <string>

#include "common/platform/clock.h"
#include "common/platform/serial_line.h"

namespace rv {

inline constexpr std::size_t kTtySendBuffer = 256;
// Before DTR changes and at closing, the bytes handed over drain first; a driver whose
// queue does not move for this long (flow control held off) is given up on.
inline constexpr int kTtyDrainStallMs = 2000;

// On failure, error holds the reason only (the caller names the port and device). The
// drain waits on clock, or on the real clock when none is given.
LineOpenResult open_tty_line(const std::string& device, Clock* clock = nullptr);

}  // namespace rv
