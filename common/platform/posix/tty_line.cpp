#include "common/platform/posix/tty_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rv {

// Placeholder until the tty backend lands: reports why the device cannot be used.
LineOpenResult open_tty_line(const std::string& device) {
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {nullptr, std::strerror(errno)};
  ::close(fd);
  return {nullptr, "the tty backend is not built yet"};
}

}  // namespace rv
