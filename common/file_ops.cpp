// The real file calls behind the file seam, and the short lock wait over any of them.
#include "common/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace rv {
namespace {

constexpr int kLockTries = 200;
constexpr long kLockPauseNs = 5'000'000;  // 5 ms: about a second in all

class SystemFileOps final : public FileOps {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    return ::open(path, flags | O_CLOEXEC, mode);
  }
  int create_exclusive(const char* path, mode_t mode) override {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  }
  ssize_t read(int fd, void* data, std::size_t size) override { return ::read(fd, data, size); }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return ::write(fd, data, size);
  }
  off_t seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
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

}  // namespace

FileOps& system_file_ops() {
  static SystemFileOps ops;
  return ops;
}

bool lock_briefly(FileOps& ops, int fd, FileLock kind) {
  for (int attempt = 0;; ++attempt) {
    if (ops.lock(fd, kind) == 0) return true;
    if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || attempt + 1 >= kLockTries)
      return false;
    timespec pause{0, kLockPauseNs};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace rv
