// The real file calls with chosen calls made to fail or fall short on purpose, and a
// journal of the calls: a full disk, an I/O error, a refused rename or a lock held
// elsewhere at any step, without a broken disk or a privileged account. Safe to call from
// several threads (the user file's scan reads with workers).
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_ops.h"

namespace rv::test {

// The calls of the seam, one name each; a flush or close of the directory opened with
// open_directory counts as dir_fsync / dir_close.
enum class FileCall {
  open,
  create,
  read,  // read and pread alike
  write,
  seek,
  fstat,
  stat,
  set_blocking,
  truncate,
  fsync,
  dir_fsync,
  fchown,
  fchmod,
  close,
  dir_close,
  rename,
  unlink,
  open_dir,
  lock,
  count_
};

// One planned fault: the nth call of a kind fails with `error`, or, for read and write,
// moves only `take` bytes and succeeds (a short read, a disk that fills up mid-write).
struct FileFault {
  FileCall call;
  int nth = 1;  // counted from 1; 0: every call of that kind
  int error = EIO;
  long take = -1;  // read/write: at most this many bytes instead of failing; -1: fail
};

// The steps of a whole-file replace, for the tables that fail each in turn.
enum class FileStep {
  none,
  create,       // the temporary file cannot be created
  short_write,  // a write takes part of the bytes, the next one finds the disk full
  write_error,  // the first write fails
  fsync,        // flushing the temporary file fails
  chown,        // setting the owner fails (not for want of permission)
  chmod,        // setting the mode fails
  close,        // closing the temporary file fails
  rename,       // the rename over the old file fails
  dir_fsync,    // flushing the directory after the rename fails
};

inline const char* step_name(FileStep s) {
  switch (s) {
    case FileStep::none:
      return "none";
    case FileStep::create:
      return "create";
    case FileStep::short_write:
      return "short_write";
    case FileStep::write_error:
      return "write_error";
    case FileStep::fsync:
      return "fsync";
    case FileStep::chown:
      return "chown";
    case FileStep::chmod:
      return "chmod";
    case FileStep::close:
      return "close";
    case FileStep::rename:
      return "rename";
    case FileStep::dir_fsync:
      return "dir_fsync";
  }
  return "?";
}

class FaultyFileOps : public FileOps {
 public:
  FaultyFileOps() = default;
  explicit FaultyFileOps(FileStep fail_at, int error = EIO) {
    switch (fail_at) {
      case FileStep::none:
        break;
      case FileStep::create:
        fail(FileCall::create, 0, error);
        break;
      case FileStep::short_write:
        short_write_ = true;
        break;
      case FileStep::write_error:
        fail(FileCall::write, 0, error);
        break;
      case FileStep::fsync:
        fail(FileCall::fsync, 0, error);
        break;
      case FileStep::chown:
        fail(FileCall::fchown, 0, error);
        break;
      case FileStep::chmod:
        fail(FileCall::fchmod, 0, error);
        break;
      case FileStep::close:
        fail(FileCall::close, 0, error);
        break;
      case FileStep::rename:
        fail(FileCall::rename, 0, error);
        break;
      case FileStep::dir_fsync:
        fail(FileCall::dir_fsync, 0, error);
        break;
    }
  }

  // Plans a fault; several may be planned.
  FaultyFileOps& fail(FileCall call, int nth = 1, int error = EIO) {
    faults.push_back({call, nth, error, -1});
    return *this;
  }
  // The nth read or write (0: every one) moves at most `take` bytes.
  FaultyFileOps& shorten(FileCall call, long take, int nth = 1) {
    faults.push_back({call, nth, 0, take});
    return *this;
  }
  // From now on the faults hit only the calls on one file: a path ending in `file_name`
  // (a case-sensitive "USERS.BBS") and the descriptors opened from such a path; `nth`
  // then counts only those calls.
  FaultyFileOps& only_for(std::string file_name) {
    target_ = std::move(file_name);
    return *this;
  }
  // How many calls of a kind were made.
  int calls(FileCall call) const {
    std::lock_guard lock(mutex_);
    return counts_[index(call)];
  }
  // Descriptors opened (open, create, open_directory) and not closed yet.
  int open_descriptors() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

  std::vector<FileFault> faults;
  // Every write takes at most this many bytes (0: as many as asked), with no failure.
  std::size_t write_limit = 0;
  // The calls made, in order ("create", "write 100", ...).
  std::vector<std::string> journal;

  int open(const char* path, int flags, mode_t mode) override {
    if (const FileFault* f = due(FileCall::open, "open", on(path))) return failed(f->error);
    return opened(real_.open(path, flags, mode), on(path));
  }
  int create_exclusive(const char* path, mode_t mode) override {
    if (const FileFault* f = due(FileCall::create, "create", on(path))) return failed(f->error);
    return opened(real_.create_exclusive(path, mode), on(path));
  }
  ssize_t read(int fd, void* data, std::size_t size) override {
    if (const FileFault* f = due(FileCall::read, "read " + std::to_string(size), on(fd))) {
      if (f->take < 0) return failed(f->error);
      size = std::min(size, static_cast<std::size_t>(f->take));
    }
    return real_.read(fd, data, size);
  }
  ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
    if (const FileFault* f =
            due(FileCall::read, "pread " + std::to_string(size) + " at " + std::to_string(offset),
                on(fd))) {
      if (f->take < 0) return failed(f->error);
      size = std::min(size, static_cast<std::size_t>(f->take));
    }
    return real_.pread(fd, data, size, offset);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (const FileFault* f = due(FileCall::write, "write " + std::to_string(size), on(fd))) {
      if (f->take < 0) return failed(f->error);
      size = std::min(size, static_cast<std::size_t>(f->take));
    } else if (short_write_) {
      if (writes_++ > 0) return failed(ENOSPC);
      size /= 2;
    } else if (write_limit && size > write_limit) {
      size = write_limit;
    }
    return real_.write(fd, data, size);
  }
  off_t seek(int fd, off_t offset, int whence) override {
    if (const FileFault* f = due(FileCall::seek, "seek " + std::to_string(offset), on(fd)))
      return failed(f->error);
    return real_.seek(fd, offset, whence);
  }
  int fstat(int fd, struct stat* st) override {
    if (const FileFault* f = due(FileCall::fstat, "fstat", on(fd))) return failed(f->error);
    return real_.fstat(fd, st);
  }
  int stat(const char* path, struct stat* st) override {
    if (const FileFault* f = due(FileCall::stat, "stat", on(path))) return failed(f->error);
    return real_.stat(path, st);
  }
  int set_blocking(int fd) override {
    if (const FileFault* f = due(FileCall::set_blocking, "set_blocking", on(fd)))
      return failed(f->error);
    return real_.set_blocking(fd);
  }
  int ftruncate(int fd, off_t length) override {
    if (const FileFault* f = due(FileCall::truncate, "truncate " + std::to_string(length), on(fd)))
      return failed(f->error);
    return real_.ftruncate(fd, length);
  }
  int fsync(int fd) override {
    const bool dir = fd == dir_fd_;
    if (const FileFault* f =
            due(dir ? FileCall::dir_fsync : FileCall::fsync, dir ? "fsync dir" : "fsync", on(fd)))
      return failed(f->error);
    return real_.fsync(fd);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    if (const FileFault* f = due(FileCall::fchown, "fchown", on(fd))) return failed(f->error);
    return real_.fchown(fd, owner, group);
  }
  int fchmod(int fd, mode_t mode) override {
    if (const FileFault* f = due(FileCall::fchmod, "fchmod", on(fd))) return failed(f->error);
    return real_.fchmod(fd, mode);
  }
  int close(int fd) override {
    const bool dir = fd == dir_fd_;
    if (dir) dir_fd_ = -1;
    const bool targeted = on(fd);
    {
      std::lock_guard lock(mutex_);
      --open_;
      std::erase(target_fds_, fd);
    }
    // A failed close still frees the descriptor.
    const int rc = real_.close(fd);
    if (const FileFault* f =
            due(dir ? FileCall::dir_close : FileCall::close, dir ? "close dir" : "close", targeted))
      return failed(f->error);
    return rc;
  }
  int rename(const char* from, const char* to) override {
    if (const FileFault* f = due(FileCall::rename, "rename", on(from) || on(to)))
      return failed(f->error);
    return real_.rename(from, to);
  }
  int unlink(const char* path) override {
    if (const FileFault* f = due(FileCall::unlink, "unlink", on(path))) return failed(f->error);
    return real_.unlink(path);
  }
  int open_directory(const char* path) override {
    if (const FileFault* f = due(FileCall::open_dir, "open dir", on(path))) return failed(f->error);
    dir_fd_ = opened(real_.open_directory(path), on(path));
    return dir_fd_;
  }
  int lock(int fd, FileLock kind) override {
    if (const FileFault* f =
            due(FileCall::lock, kind == FileLock::unlock ? "unlock" : "lock", on(fd)))
      return failed(f->error);
    return real_.lock(fd, kind);
  }

 private:
  static std::size_t index(FileCall call) { return static_cast<std::size_t>(call); }

  // Whether a call on this path or descriptor is one the faults may hit.
  bool on(const char* path) const {
    return target_.empty() || std::string_view(path).ends_with(target_);
  }
  bool on(int fd) const {
    std::lock_guard lock(mutex_);
    return target_.empty() ||
           std::find(target_fds_.begin(), target_fds_.end(), fd) != target_fds_.end();
  }

  // Counts the call and notes it in the journal; the fault planned for it, if any.
  const FileFault* due(FileCall call, std::string entry, bool targeted) {
    std::lock_guard lock(mutex_);
    journal.push_back(std::move(entry));
    ++counts_[index(call)];
    if (!targeted) return nullptr;
    const int n = ++target_counts_[index(call)];
    for (const FileFault& f : faults)
      if (f.call == call && (f.nth == 0 || f.nth == n)) return &f;
    return nullptr;
  }
  int opened(int fd, bool targeted) {
    std::lock_guard lock(mutex_);
    if (fd >= 0) ++open_;
    if (fd >= 0 && targeted && !target_.empty()) target_fds_.push_back(fd);
    return fd;
  }
  static int failed(int err) {
    errno = err;
    return -1;
  }

  FileOps& real_ = system_file_ops();
  std::array<int, static_cast<std::size_t>(FileCall::count_)> counts_{};
  std::array<int, static_cast<std::size_t>(FileCall::count_)> target_counts_{};
  std::string target_;
  std::vector<int> target_fds_;
  bool short_write_ = false;
  int writes_ = 0;
  int dir_fd_ = -1;
  int open_ = 0;
  mutable std::mutex mutex_;
};

}  // namespace rv::test
