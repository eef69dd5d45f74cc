// The file seam of both programs: every file operation (the configuration's read and
// replace, the drop file's read and write-back, the user file and the sysop's lists, the
// activity log, the callback history and the lock files) goes through this small
// interface. The programs use the real system calls; tests use a stand-in that fails any
// chosen step (a full disk, an I/O error, a refused rename, a lock held elsewhere) without
// a broken disk or a privileged account.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform/clock.h"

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
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
  virtual off_t seek(int fd, off_t offset, int whence) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  // stat(2): follows symbolic links.
  virtual int stat(const char* path, struct stat* st) = 0;
  // Clears O_NONBLOCK on an open descriptor.
  virtual int set_blocking(int fd) = 0;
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

// errno values for a file that is there but is not a regular file, which no errno names
// (a directory gives EISDIR). error_text() words them.
inline constexpr int kErrorIsFifo = 0x7F01;
inline constexpr int kErrorIsDevice = 0x7F02;
inline constexpr int kErrorIsSocket = 0x7F03;
// A FIFO opened for writing while no program reads it (open(2) gives ENXIO, whose words
// speak of a missing device).
inline constexpr int kErrorFifoUnread = 0x7F04;

// The reason for an errno value as strerror words it, and the values above in the same
// manner ("Is a FIFO, not a regular file").
std::string error_text(int error_number);

// The errno value that tells why a file of this mode is not a regular file (0 for a
// regular file).
int not_regular_error(mode_t mode);

// Opens a file that must be a regular file (following symbolic links): the node files,
// the callback history, the lock files. Nothing of another kind is opened at all (a
// device, whose opening may act on it) or waited on (a FIFO without a writer); a file put
// in its place between the look and the open is found and closed again. The open itself
// never blocks (O_NONBLOCK), and the descriptor is put back into blocking mode. -1 with
// errno set on failure: EISDIR or a kErrorIs... value for a file of another kind.
int open_regular(FileOps& ops, const char* path, int flags, mode_t mode = 0);

// Opens a file that may be of any kind (the activity log, which may be a device) so that
// neither the open nor a later read or write ever blocks: a regular file is put back into
// blocking mode, anything else stays non-blocking.
int open_without_blocking(FileOps& ops, const char* path, int flags, mode_t mode = 0);

// Reads from fd until `size` bytes are in or the file ends (a signal's interruption is
// read past): the count read, or -1 (errno set) when a read failed.
ssize_t read_fully(FileOps& ops, int fd, void* data, std::size_t size);

// How long lock_within tries again by default: the other programs hold a lock only for
// one short step, never across a wait.
inline constexpr std::int64_t kBriefLockWaitMs = 1000;

// Takes the lock, trying again every few milliseconds of `clock` while another process
// holds it, for up to wait_ms. False (errno set) when it could not be had: EAGAIN when it
// was held all that time, or the error of a file system without locks.
bool lock_within(FileOps& ops, int fd, FileLock kind, Clock& clock,
                 std::int64_t wait_ms = kBriefLockWaitMs);

}  // namespace rv
