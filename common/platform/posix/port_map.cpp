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
#include "common/platform/posix/socket_line.h"
#include "common/platform/posix/stdio_line.h"
#include "common/platform/posix/tty_line.h"
#include "common/uucp_lock.h"

namespace rv {

std::string device_for_port(int port) {
  std::string var = "RELLAVOX_COM" + std::to_string(port);
  if (const char* v = std::getenv(var.c_str()); v && *v) return v;
  return "/dev/ttyS" + std::to_string(port - 1);
}

namespace {

// Opens `device` with the backend its name calls for; `what` names the line in the
// messages ("COM1", "the dial line") and `origin_note` says where the name came from.
LineOpenResult open_device(const std::string& device, const std::string& what,
                           const std::string& origin_note) {
  constexpr std::string_view kNetwork = "rfc2217://";
  if (device.rfind(kNetwork, 0) == 0) {
    LineOpenResult r = open_rfc2217_line(device.substr(kNetwork.size()));
    if (!r.line) r.error = "Cannot open " + what + " at " + device + ": " + r.error;
    return r;
  }
  LineOpenResult r = open_tty_line(device);
  // Only read: the door never creates or removes a lock. A lock of the program that started
  // the door (a BBS that owns the modem) is as it should be.
  const std::string lock = uucp_lock_report(read_uucp_lock(kUucpLockDir, device), device,
                                            static_cast<long>(::getppid()));
  if (!r.line) {
    r.error = "Cannot open " + what + " device " + device + ": " + r.error;
    // Refused by the device's mode: who may open it, and the usual fix.
    struct stat st {};
    if (::stat(device.c_str(), &st) == 0 &&
        ::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
      const DeviceAccess access = device_access(st);
      const std::string fix = device_access_fix(access);
      r.error += " (" + owner_and_mode(access) + ")" + (fix.empty() ? "" : "; " + fix);
    } else {
      r.error += origin_note;
    }
    if (!lock.empty()) r.error += "; " + lock;
  } else {
    r.notice = lock;
  }
  return r;
}

}  // namespace

LineOpenResult open_port(int port) {
  const std::string variable = "RELLAVOX_COM" + std::to_string(port);
  const char* set = std::getenv(variable.c_str());
  return open_device(device_for_port(port), "COM" + std::to_string(port),
                     set && *set ? " (from " + variable + ")"
                                 : " (the default; set " + variable + " to the modem's device)");
}

LineOpenResult open_line_request(const LineRequest& request) {
  switch (request.kind) {
    case LineRequest::Kind::socket:
      return open_socket_line(request.fd);
    case LineRequest::Kind::stdio:
      return open_stdio_line(0, 1);
    case LineRequest::Kind::dial:
      break;
  }
  return open_device(request.device, "the dial line", " (from " + request.origin + ")");
}

}  // namespace rv
