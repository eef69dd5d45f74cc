/*
 * Loads a regular file into the caller's buffer up to a bound and reports the errno of a failed
 * step. A failed read leaves the buffer empty.
 */
#include "door/host/bounded_read.h"

#include <fcntl.h>
#include <string.h>

#include <cerrno>

namespace rv {

BoundedRead read_bounded(FileOps& io, const std::filesystem::path& path, int flags,
                         std::size_t limit, std::vector<std::uint8_t>& bytes) {
  BoundedRead r;
  bytes.clear();
  // Only a regular file, never waited on: a FIFO or a device is refused unopened.
  const int fd = open_regular(io, path.c_str(), flags);
  if (fd < 0) {
    r.error_number = errno;
    return r;
  }
  r.opened = true;
  if (io.fstat(fd, &r.st) != 0) {
    r.error_number = errno;
  } else {
    // The extra byte tells a full file from a larger one: with a limit of 100, `got` is 100 or
    // 101, and 101 is cut back to 100.
    bytes.resize(limit + 1);
    std::size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
      const ssize_t n = io.read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.error_number = errno;
        failed = true;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    r.too_large = got > limit;
    bytes.resize(got > limit ? limit : got);
    r.ok = !failed;
  }
  io.close(fd);
  if (!r.ok) wipe(bytes);
  return r;
}

void wipe(std::vector<std::uint8_t>& bytes) {
  // Must come before clear(), after which size() is 0 and nothing would be overwritten.
  if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace rv
