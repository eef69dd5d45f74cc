// Which device serves port 1 to 4: /dev/ttyS0 to /dev/ttyS3 by default, each overridable
// with RELLAVOX_COM1 to RELLAVOX_COM4 (a device path, or rfc2217://HOST:PORT for a network
// serial port). This is the platform's stand-in for the PC's fixed port addresses. The
// lines beyond the four ports (the caller's socket or standard I/O, the dial line) open here
// too.
#pragma once

#include <string>

#include "common/platform/line_request.h"
#include "common/platform/serial_line.h"

namespace rv {

std::string device_for_port(int port);

// Opens the device of a port with the backend its name calls for.
LineOpenResult open_port(int port);

// Opens the caller's socket, standard input and output, or the dial line's device (named
// as RELLAVOX_COMn names one).
LineOpenResult open_line_request(const LineRequest& request);

}  // namespace rv
