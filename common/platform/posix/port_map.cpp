#include "common/platform/posix/port_map.h"

#include <cstdlib>

#include "common/platform/posix/tty_line.h"

namespace rv {

std::string device_for_port(int port) {
  std::string var = "RELLAVOX_COM" + std::to_string(port);
  if (const char* v = std::getenv(var.c_str()); v && *v) return v;
  return "/dev/ttyS" + std::to_string(port - 1);
}

LineOpenResult open_port(int port) {
  std::string device = device_for_port(port);
  if (device.rfind("rfc2217://", 0) == 0) {
    return {nullptr, "Cannot open COM" + std::to_string(port) + " at " + device +
                         ": network serial ports are not supported yet"};
  }
  LineOpenResult r = open_tty_line(device);
  if (!r.line)
    r.error = "Cannot open COM" + std::to_string(port) + " device " + device + ": " + r.error +
              " (set RELLAVOX_COM" + std::to_string(port) + " to the modem's device)";
  return r;
}

}  // namespace rv
