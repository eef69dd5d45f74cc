// The real file calls with one step made to fail on purpose, and a journal of the calls: a
// full disk, an I/O error or a refused rename at any step of a replace, without a broken
// disk or a privileged account.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "common/file_ops.h"

namespace rv::test {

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
  explicit FaultyFileOps(FileStep fail_at = FileStep::none, int error = EIO)
      : fail_at_(fail_at), error_(error) {}

  // Every write takes at most this many bytes (0: as many as asked), with no failure.
  std::size_t write_limit = 0;
  // The calls made, in order ("create", "write 100", ...).
  std::vector<std::string> journal;

  int create_exclusive(const char* path, mode_t mode) override {
    journal.push_back("create");
    if (fails(FileStep::create)) return -1;
    return real_.create_exclusive(path, mode);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    journal.push_back("write " + std::to_string(size));
    if (fails(FileStep::write_error)) return -1;
    if (fail_at_ == FileStep::short_write) {
      if (writes_++ > 0) return fail(ENOSPC);
      return real_.write(fd, data, size / 2);
    }
    if (write_limit && size > write_limit) size = write_limit;
    return real_.write(fd, data, size);
  }
  int fsync(int fd) override {
    bool dir = fd == dir_fd_;
    journal.push_back(dir ? "fsync dir" : "fsync");
    if (fails(dir ? FileStep::dir_fsync : FileStep::fsync)) return -1;
    return real_.fsync(fd);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    journal.push_back("fchown");
    if (fails(FileStep::chown)) return -1;
    return real_.fchown(fd, owner, group);
  }
  int fchmod(int fd, mode_t mode) override {
    journal.push_back("fchmod");
    if (fails(FileStep::chmod)) return -1;
    return real_.fchmod(fd, mode);
  }
  int close(int fd) override {
    bool dir = fd == dir_fd_;
    journal.push_back(dir ? "close dir" : "close");
    if (dir) dir_fd_ = -1;
    if (!dir && fail_at_ == FileStep::close) {
      real_.close(fd);  // a failed close still frees the descriptor
      return fail(error_);
    }
    return real_.close(fd);
  }
  int rename(const char* from, const char* to) override {
    journal.push_back("rename");
    if (fails(FileStep::rename)) return -1;
    return real_.rename(from, to);
  }
  int unlink(const char* path) override {
    journal.push_back("unlink");
    return real_.unlink(path);
  }
  int open_directory(const char* path) override {
    journal.push_back("open dir");
    dir_fd_ = real_.open_directory(path);
    return dir_fd_;
  }

 private:
  bool fails(FileStep step) {
    if (fail_at_ != step) return false;
    errno = error_;
    return true;
  }
  static int fail(int err) {
    errno = err;
    return -1;
  }

  FileOps& real_ = system_file_ops();
  FileStep fail_at_;
  int error_;
  int writes_ = 0;
  int dir_fd_ = -1;
};

}  // namespace rv::test
