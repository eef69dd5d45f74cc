// The system calls a whole-file replace is made of, behind one small interface: the real
// calls for the programs, and in tests a stand-in that fails any chosen step (a full disk,
// an I/O error, a refused rename) without a broken disk or a privileged account.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace rv {

// Each call behaves like the system call of the same name: -1 with errno set on failure.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates path, which must not exist yet, for writing; returns the descriptor.
  virtual int create_exclusive(const char* path, mode_t mode) = 0;
  virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  // Opens a directory for reading, so that it can be flushed with fsync.
  virtual int open_directory(const char* path) = 0;
};

// The real calls.
FileOps& system_file_ops();

}  // namespace rv
