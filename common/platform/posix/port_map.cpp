// Port 1 to 4 mapped to a serial device or a network serial port, and opened.
#include "common/platform/posix/port_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "common/device_access.h"
#include "common/platform/posix/rfc2217_line.h"
#include "common/platform/posix/tty_line.h"
#include "common/uucp_lock.h"

namespace rv {

std::string device_for_port(int port) {
  std::string var = "RELLAVOX_COM" + std::to_string(port);
  if (const char* v = std::getenv(var.c_str()); v && *v) return v;
  return "/dev/ttyS" + std::to_string(port - 1);
}

LineOpenResult open_port(int port) {
  std::string device = device_for_port(port);
  constexpr std::string_view kNetwork = "rfc2217://";
  if (device.rfind(kNetwork, 0) == 0) {
    LineOpenResult r = open_rfc2217_line(device.substr(kNetwork.size()));
    if (!r.line)
      r.error = "Cannot open COM" + std::to_string(port) + " at " + device + ": " + r.error;
    return r;
  }
  LineOpenResult r = open_tty_line(device);
  // Only read: the door never creates or removes a lock. A lock of the program that started
  // the door (a BBS that owns the modem) is as it should be.
  const std::string lock = uucp_lock_report(read_uucp_lock(kUucpLockDir, device), device,
                                            static_cast<long>(::getppid()));
  if (!r.line) {
    const std::string variable = "RELLAVOX_COM" + std::to_string(port);
    const char* set = std::getenv(variable.c_str());
    r.error = "Cannot open COM" + std::to_string(port) + " device " + device + ": " + r.error;
    // Refused by the device's mode: who may open it, and the usual fix.
    struct stat st {};
    if (::stat(device.c_str(), &st) == 0 &&
        ::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
      const DeviceAccess access = device_access(st);
      const std::string fix = device_access_fix(access);
      r.error += " (" + owner_and_mode(access) + ")" + (fix.empty() ? "" : "; " + fix);
    } else if (set && *set) {
      r.error += " (from " + variable + ")";
    } else {
      r.error += " (the default; set " + variable + " to the modem's device)";
    }
    if (!lock.empty()) r.error += "; " + lock;
  } else {
    r.notice = lock;
  }
  return r;
}

}  // namespace rv
