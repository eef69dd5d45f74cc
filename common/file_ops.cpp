// The real file calls behind the file seam, the opens that never block, and the short lock
// wait over any of them.
#include "common/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rv {
namespace {

constexpr std::int64_t kLockPauseMs = 5;

class SystemFileOps final : public FileOps {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    return ::open(path, flags | O_CLOEXEC, mode);
  }
  int create_exclusive(const char* path, mode_t mode) override {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  }
  ssize_t read(int fd, void* data, std::size_t size) override { return ::read(fd, data, size); }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    return ::pread(fd, data, size, offset);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  off_t seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  int set_blocking(int fd) override {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int fsync(int fd) override { return ::fsync(fd); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int close(int fd) override { return ::close(fd); }
  int rename(const char* from, const char* to) override { return ::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
  int open_directory(const char* path) override {
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  int lock(int fd, FileLock kind) override {
    struct flock fl {};
    fl.l_type = kind == FileLock::shared      ? F_RDLCK
                : kind == FileLock::exclusive ? F_WRLCK
                                              : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file, however long it grows
    return ::fcntl(fd, F_SETLK, &fl);
  }
};

// Closes fd and fails with `error`, keeping that errno past the close.
int close_and_fail(FileOps& ops, int fd, int error) {
  ops.close(fd);
  errno = error;
  return -1;
}

}  // namespace

FileOps& system_file_ops() {
  static SystemFileOps ops;
  return ops;
}

std::string error_text(int error_number) {
  switch (error_number) {
    case 0:
      return "unknown error";
    case kErrorIsFifo:
      return "Is a FIFO, not a regular file";
    case kErrorIsDevice:
      return "Is a device, not a regular file";
    case kErrorIsSocket:
      return "Is a socket, not a regular file";
    case kErrorFifoUnread:
      return "Is a FIFO that no program is reading";
    default:
      return std::strerror(error_number);
  }
}

int not_regular_error(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISFIFO(mode)) return kErrorIsFifo;
  if (S_ISSOCK(mode)) return kErrorIsSocket;
  return kErrorIsDevice;  // a character or block device, or a kind without a name here
}

int open_regular(FileOps& ops, const char* path, int flags, mode_t mode) {
  struct stat st {};
  if (ops.stat(path, &st) == 0) {
    if (const int e = not_regular_error(st.st_mode); e != 0) {
      errno = e;
      return -1;
    }
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    return -1;
  }
  const int fd = ops.open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) {
    // A FIFO put there since the look, opened for writing without a reader.
    if (errno == ENXIO && ops.stat(path, &st) == 0 && not_regular_error(st.st_mode) != 0)
      errno = not_regular_error(st.st_mode);
    return -1;
  }
  if (ops.fstat(fd, &st) != 0) return close_and_fail(ops, fd, errno);
  if (const int e = not_regular_error(st.st_mode); e != 0) return close_and_fail(ops, fd, e);
  if (ops.set_blocking(fd) != 0) return close_and_fail(ops, fd, errno);
  return fd;
}

int open_without_blocking(FileOps& ops, const char* path, int flags, mode_t mode) {
  const int fd = ops.open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (ops.fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ops.set_blocking(fd) != 0)
    return close_and_fail(ops, fd, errno);
  return fd;
}

ssize_t read_fully(FileOps& ops, int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got = ops.read(fd, bytes + have, size - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(have);
}

bool lock_within(FileOps& ops, int fd, FileLock kind, Clock& clock, std::int64_t wait_ms) {
  const std::int64_t deadline = clock.now_ms() + wait_ms;
  for (;;) {
    if (ops.lock(fd, kind) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (clock.now_ms() >= deadline) {
      errno = EAGAIN;
      return false;
    }
    clock.delay_ms(kLockPauseMs);
  }
}

}  // namespace rv
