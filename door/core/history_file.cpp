#include "door/core/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace rv {

namespace {

constexpr mode_t kNewFileMode = 0660;  // nodes of one BBS share it through their group
constexpr int kLockRetryMs = 10;

// Open-file-description locks where the system has them: they belong to this open file,
// not to the whole process, so two openings in one process exclude each other too and
// closing another descriptor of the file never drops the lock.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

int set_lock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long it grows
  return ::fcntl(fd, kSetLock, &fl);
}

}  // namespace

HistoryFile::~HistoryFile() {
  close();
}

HistoryFile::HistoryFile(HistoryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      readable_(other.readable_),
      locked_(std::exchange(other.locked_, false)) {}

HistoryFile& HistoryFile::operator=(HistoryFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    readable_ = other.readable_;
    locked_ = std::exchange(other.locked_, false);
  }
  return *this;
}

bool HistoryFile::open(const std::filesystem::path& path, Mode mode) {
  close();
  if (mode == Mode::read) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    readable_ = fd_ >= 0;
    return fd_ >= 0;
  }
  fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
  readable_ = fd_ >= 0;
  if (fd_ < 0 && errno == EACCES) {  // a file the door may only append to is still written
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
  }
  return fd_ >= 0;
}

bool HistoryFile::lock(Lock kind, Clock& clock, int wait_ms) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const short type = kind == Lock::shared ? F_RDLCK : F_WRLCK;
  const std::int64_t deadline = clock.now_ms() + wait_ms;
  for (;;) {
    if (set_lock(fd_, type) == 0) {
      locked_ = true;
      return true;
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (clock.now_ms() >= deadline) {
      errno = EAGAIN;
      return false;
    }
    clock.delay_ms(kLockRetryMs);
  }
}

void HistoryFile::unlock() {
  if (fd_ >= 0 && locked_) set_lock(fd_, F_UNLCK);
  locked_ = false;
}

std::string HistoryFile::read_tail(std::size_t max_bytes) {
  std::string bytes;
  if (fd_ < 0 || !readable_) return bytes;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size <= 0) return bytes;
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t from = size > max_bytes ? size - max_bytes : 0;
  bytes.resize(size - from);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (from > 0) {  // starts inside a line: skip to the next one
    const std::size_t lf = bytes.find('\n');
    bytes.erase(0, lf == std::string::npos ? bytes.size() : lf + 1);
  }
  return bytes;
}

bool HistoryFile::append(std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (bytes.empty()) return true;
  // A piece of a line left by an earlier failure is never glued to this entry.
  struct stat st {};
  const bool sized = ::fstat(fd_, &st) == 0;
  std::string entry;
  char last = '\n';
  if (readable_ && sized && st.st_size > 0 && ::pread(fd_, &last, 1, st.st_size - 1) == 1 &&
      last != '\n')
    entry.push_back('\n');
  entry += bytes;

  ssize_t n;
  do {
    n = ::write(fd_, entry.data(), entry.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) != entry.size()) {
    // Cut back a part that went out, when nobody else has written since (under the lock).
    struct stat now {};
    if (n > 0 && sized && locked_ && ::fstat(fd_, &now) == 0 && now.st_size == st.st_size + n &&
        ::ftruncate(fd_, st.st_size) != 0) {
      // the piece stays; the next entry starts on a line of its own
    }
    errno = ENOSPC;
    return false;
  }
  return true;
}

void HistoryFile::close() {
  if (fd_ < 0) return;
  unlock();
  ::close(fd_);
  fd_ = -1;
  readable_ = false;
}

}  // namespace rv
