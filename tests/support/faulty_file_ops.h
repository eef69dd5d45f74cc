// The real file calls with chosen calls made to fail or fall short on purpose, and a
// journal of the calls: a full disk, an I/O error, a refused rename or a lock held
// elsewhere at any step, without a broken disk or a privileged account.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "common/file_ops.h"

namespace rv::test {

// The calls of the seam, one name each; a flush or close of the directory opened with
// open_directory counts as dir_fsync / dir_close.
enum class FileCall {
  open,
  create,
  read,
  write,
  seek,
  fstat,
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
  // How many calls of a kind were made.
  int calls(FileCall call) const { return counts_[index(call)]; }
  // Descriptors opened (open, create, open_directory) and not closed yet.
  int open_descriptors() const { return open_; }

  std::vector<FileFault> faults;
  // Every write takes at most this many bytes (0: as many as asked), with no failure.
  std::size_t write_limit = 0;
  // The calls made, in order ("create", "write 100", ...).
  std::vector<std::string> journal;

  int open(const char* path, int flags, mode_t mode) override {
    journal.push_back("open");
    if (const FileFault* f = due(FileCall::open)) return failed(f->error);
    return opened(real_.open(path, flags, mode));
  }
  int create_exclusive(const char* path, mode_t mode) override {
    journal.push_back("create");
    if (const FileFault* f = due(FileCall::create)) return failed(f->error);
    return opened(real_.create_exclusive(path, mode));
  }
  ssize_t read(int fd, void* data, std::size_t size) override {
    journal.push_back("read " + std::to_string(size));
    if (const FileFault* f = due(FileCall::read)) {
      if (f->take < 0) return failed(f->error);
      size = std::min(size, static_cast<std::size_t>(f->take));
    }
    return real_.read(fd, data, size);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    journal.push_back("write " + std::to_string(size));
    if (const FileFault* f = due(FileCall::write)) {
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
    journal.push_back("seek " + std::to_string(offset));
    if (const FileFault* f = due(FileCall::seek)) return failed(f->error);
    return real_.seek(fd, offset, whence);
  }
  int fstat(int fd, struct stat* st) override {
    journal.push_back("fstat");
    if (const FileFault* f = due(FileCall::fstat)) return failed(f->error);
    return real_.fstat(fd, st);
  }
  int ftruncate(int fd, off_t length) override {
    journal.push_back("truncate " + std::to_string(length));
    if (const FileFault* f = due(FileCall::truncate)) return failed(f->error);
    return real_.ftruncate(fd, length);
  }
  int fsync(int fd) override {
    const bool dir = fd == dir_fd_;
    journal.push_back(dir ? "fsync dir" : "fsync");
    if (const FileFault* f = due(dir ? FileCall::dir_fsync : FileCall::fsync))
      return failed(f->error);
    return real_.fsync(fd);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    journal.push_back("fchown");
    if (const FileFault* f = due(FileCall::fchown)) return failed(f->error);
    return real_.fchown(fd, owner, group);
  }
  int fchmod(int fd, mode_t mode) override {
    journal.push_back("fchmod");
    if (const FileFault* f = due(FileCall::fchmod)) return failed(f->error);
    return real_.fchmod(fd, mode);
  }
  int close(int fd) override {
    const bool dir = fd == dir_fd_;
    journal.push_back(dir ? "close dir" : "close");
    if (dir) dir_fd_ = -1;
    --open_;
    // A failed close still frees the descriptor.
    const int rc = real_.close(fd);
    if (const FileFault* f = due(dir ? FileCall::dir_close : FileCall::close))
      return failed(f->error);
    return rc;
  }
  int rename(const char* from, const char* to) override {
    journal.push_back("rename");
    if (const FileFault* f = due(FileCall::rename)) return failed(f->error);
    return real_.rename(from, to);
  }
  int unlink(const char* path) override {
    journal.push_back("unlink");
    if (const FileFault* f = due(FileCall::unlink)) return failed(f->error);
    return real_.unlink(path);
  }
  int open_directory(const char* path) override {
    journal.push_back("open dir");
    if (const FileFault* f = due(FileCall::open_dir)) return failed(f->error);
    dir_fd_ = opened(real_.open_directory(path));
    return dir_fd_;
  }
  int lock(int fd, FileLock kind) override {
    journal.push_back(kind == FileLock::unlock ? "unlock" : "lock");
    if (const FileFault* f = due(FileCall::lock)) return failed(f->error);
    return real_.lock(fd, kind);
  }

 private:
  static std::size_t index(FileCall call) { return static_cast<std::size_t>(call); }

  // Counts the call; the fault planned for it, if any.
  const FileFault* due(FileCall call) {
    const int n = ++counts_[index(call)];
    for (const FileFault& f : faults)
      if (f.call == call && (f.nth == 0 || f.nth == n)) return &f;
    return nullptr;
  }
  int opened(int fd) {
    if (fd >= 0) ++open_;
    return fd;
  }
  static int failed(int err) {
    errno = err;
    return -1;
  }

  FileOps& real_ = system_file_ops();
  std::array<int, static_cast<std::size_t>(FileCall::count_)> counts_{};
  bool short_write_ = false;
  int writes_ = 0;
  int dir_fd_ = -1;
  int open_ = 0;
};

}  // namespace rv::test
