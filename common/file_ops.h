// The file seam of both programs: every file operation that writes (the configuration's
// replace, the drop file's write-back, the activity log and other appended files) goes
// through this small interface. The programs use the real system calls; tests use a
// stand-in that fails any chosen step (a full disk, an I/O error, a refused rename, a
// lock held elsewhere) without a broken disk or a privileged account.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace rv {

// A whole-file fcntl lock: shared for readers, exclusive for a writer, or its release.
enum class FileLock { shared, exclusive, unlock };

// Each call behaves like the system call of the same name: -1 with errno set on failure.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // open(2); O_CLOEXEC is always added.
  virtual int open(const char* path, int flags, mode_t mode = 0) = 0;
  // Creates path, which must not exist yet, for writing; returns the descriptor.
  virtual int create_exclusive(const char* path, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* data, std::size_t size) = 0;
  virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
  virtual off_t seek(int fd, off_t offset, int whence) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  // Opens a directory for reading, so that it can be flushed with fsync.
  virtual int open_directory(const char* path) = 0;
  // Takes or releases a whole-file fcntl lock without waiting: -1 with EAGAIN or EACCES
  // when another process holds a lock in the way. The lock goes with the process, and
  // closing any descriptor of the file releases it.
  virtual int lock(int fd, FileLock kind) = 0;
};

// The real calls.
FileOps& system_file_ops();

// Takes the lock, trying again for about a second while another process holds it (the
// other programs hold it only for one short step, never across a wait). False (errno set)
// when it could not be had: held longer than that, or a file system without locks.
bool lock_briefly(FileOps& ops, int fd, FileLock kind);

}  // namespace rv
