// The file calls of the drop file's write-back, as a seam: the door uses the system's own,
// tests replace one to make that step fail at will.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>

namespace rv {

struct DropFileIo {
  std::function<int(const char* path)> open_for_update = [](const char* path) {
    return ::open(path, O_RDWR | O_CLOEXEC);
  };
  std::function<off_t(int fd, off_t offset, int whence)> seek = ::lseek;
  std::function<ssize_t(int fd, void* buf, std::size_t n)> read = ::read;
  std::function<ssize_t(int fd, const void* buf, std::size_t n)> write = ::write;
  std::function<int(int fd)> close = ::close;
};

}  // namespace rv
