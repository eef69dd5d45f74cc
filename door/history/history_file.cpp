// The callback history file: open, short lock, read from the tail, append in one write.
#include "door/history/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace rv {

namespace {

constexpr mode_t kNewFileMode = 0660;  // nodes of one BBS share it through their group

}  // namespace

HistoryFile::~HistoryFile() {
  close();
}

HistoryFile::HistoryFile(HistoryFile&& other) noexcept
    : ops_(other.ops_),
      fd_(std::exchange(other.fd_, -1)),
      readable_(other.readable_),
      locked_(std::exchange(other.locked_, false)),
      read_error_(other.read_error_) {}

HistoryFile& HistoryFile::operator=(HistoryFile&& other) noexcept {
  if (this != &other) {
    close();
    ops_ = other.ops_;
    fd_ = std::exchange(other.fd_, -1);
    readable_ = other.readable_;
    locked_ = std::exchange(other.locked_, false);
    read_error_ = other.read_error_;
  }
  return *this;
}

bool HistoryFile::open(const std::filesystem::path& path, Mode mode) {
  close();
  read_error_ = 0;
  // Only a regular file: a FIFO or a device would block a read or the append for ever.
  if (mode == Mode::read) {
    fd_ = open_regular(*ops_, path.c_str(), O_RDONLY);
    readable_ = fd_ >= 0;
    return fd_ >= 0;
  }
  fd_ = open_regular(*ops_, path.c_str(), O_RDWR | O_APPEND | O_CREAT, kNewFileMode);
  readable_ = fd_ >= 0;
  if (fd_ < 0 && errno == EACCES)  // a file the door may only append to is still written
    fd_ = open_regular(*ops_, path.c_str(), O_WRONLY | O_APPEND | O_CREAT, kNewFileMode);
  return fd_ >= 0;
}

bool HistoryFile::lock(Lock kind, Clock& clock, int wait_ms) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const FileLock type = kind == Lock::shared ? FileLock::shared : FileLock::exclusive;
  locked_ = lock_within(*ops_, fd_, type, clock, wait_ms);
  return locked_;
}

void HistoryFile::unlock() {
  if (fd_ >= 0 && locked_) ops_->lock(fd_, FileLock::unlock);
  locked_ = false;
}

void HistoryFile::read_failed(int error) {
  if (read_error_ == 0) read_error_ = error != 0 ? error : EIO;
}

std::string HistoryFile::read_tail(std::size_t max_bytes) {
  std::string bytes;
  if (fd_ < 0 || !readable_) return bytes;
  struct stat st {};
  if (ops_->fstat(fd_, &st) != 0) {
    read_failed(errno);
    return bytes;
  }
  if (st.st_size <= 0) return bytes;
  const auto size = static_cast<std::size_t>(st.st_size);
  const std::size_t from = size > max_bytes ? size - max_bytes : 0;
  if (ops_->seek(fd_, static_cast<off_t>(from), SEEK_SET) < 0) {
    read_failed(errno);
    return bytes;
  }
  bytes.resize(size - from);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ops_->read(fd_, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read_failed(errno);
      return {};
    }
    if (n == 0) break;  // cut short since the size was taken: what was read stands
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (from > 0) {  // starts inside a line: skip to the next one
    const std::size_t lf = bytes.find('\n');
    bytes.erase(0, lf == std::string::npos ? bytes.size() : lf + 1);
  }
  return bytes;
}

std::uint64_t HistoryFile::size() {
  struct stat st {};
  if (fd_ < 0 || !readable_) return 0;
  if (ops_->fstat(fd_, &st) != 0) {
    read_failed(errno);
    return 0;
  }
  return st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::size_t HistoryFile::read_at(std::uint64_t at, char* into, std::size_t count) {
  if (fd_ < 0 || !readable_) return 0;
  errno = 0;
  if (ops_->seek(fd_, static_cast<off_t>(at), SEEK_SET) != static_cast<off_t>(at)) {
    read_failed(errno);
    return 0;
  }
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ops_->read(fd_, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read_failed(errno);
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool HistoryFile::append(std::string_view bytes) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (bytes.empty()) return true;
  // A piece of a line left by an earlier failure is never glued to this entry. Only under
  // the lock does the file's end say so: without it, another writer may be in the middle of
  // its entry, and ending that would leave an empty line once it is complete.
  struct stat st {};
  const bool sized = ops_->fstat(fd_, &st) == 0;
  std::string entry;
  char last = '\n';
  if (locked_ && readable_ && sized && st.st_size > 0 &&
      ops_->seek(fd_, st.st_size - 1, SEEK_SET) == st.st_size - 1 &&
      ops_->read(fd_, &last, 1) == 1 && last != '\n')
    entry.push_back('\n');
  entry += bytes;

  ssize_t n;
  do {
    n = ops_->write(fd_, entry.data(), entry.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) != entry.size()) {
    // Cut back the part that went out, when nobody else has written since (under the
    // lock); should that fail, the next entry starts on a line of its own.
    struct stat now {};
    if (n > 0 && sized && locked_ && ops_->fstat(fd_, &now) == 0 && now.st_size == st.st_size + n)
      ops_->ftruncate(fd_, st.st_size);
    errno = ENOSPC;
    return false;
  }
  return true;
}

void HistoryFile::close() {
  if (fd_ < 0) return;
  unlock();
  ops_->close(fd_);
  fd_ = -1;
  readable_ = false;
}

}  // namespace rv
