// The callback history file on disk, through the file seam: opened for reading and appending
// (created 0660 less the umask), locked with a short fcntl lock, read from its tail, appended to in
// one write. Every node shares the file, so a writer holds its lock only for one step (read, count,
// append) and never across a wait; a lock that cannot be had soon counts as "not
// available" rather than holding up a caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_ops.h"
#include "common/platform/clock.h"

namespace rv {

class HistoryFile {
 public:
  enum class Mode { append, read };
  enum class Lock { shared, exclusive };

  explicit HistoryFile(FileOps& ops = system_file_ops()) : ops_(&ops) {}
  ~HistoryFile();
  HistoryFile(HistoryFile&& other) noexcept;
  HistoryFile& operator=(HistoryFile&& other) noexcept;
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  // Opens the file: for appending (and reading when allowed), created when missing; or
  // only for reading, never created. False with errno set when it cannot be opened or is
  // no regular file (following symbolic links).
  bool open(const std::filesystem::path& path, Mode mode);
  bool is_open() const { return fd_ >= 0; }
  bool readable() const { return readable_; }

  // Takes the lock, trying again every few milliseconds on `clock` for up to wait_ms while
  // another holder has it. False (errno set) when it could not be had.
  bool lock(Lock kind, Clock& clock, int wait_ms);
  void unlock();

  // The last max_bytes of the file at most, from the start of a line (a line cut by the
  // limit is left out); nothing when a read failed (read_error()).
  std::string read_tail(std::size_t max_bytes);
  // The file's size in bytes; 0 when it cannot be had (read_error()).
  std::uint64_t size();
  // Up to `count` bytes at offset `at` into `into`; how many were read (fewer: the end of
  // the file, or a read that failed: read_error()).
  std::size_t read_at(std::uint64_t at, char* into, std::size_t count);
  // The errno of the first failed step of the reads above since the file was opened (its
  // size, a seek, a read); 0 while none failed. What was read then is not the file's
  // whole: a history read in part must not count as one with fewer calls.
  int read_error() const { return read_error_; }
  // The bytes in one write; false (errno set, ENOSPC for a short write) when they did not
  // all go out.
  bool append(std::string_view bytes);

  void close();

 private:
  FileOps* ops_;
  int fd_ = -1;
  bool readable_ = false;
  bool locked_ = false;
  int read_error_ = 0;

  // Notes the first failure (EIO when the step set no errno).
  void read_failed(int error);
};

}  // namespace rv
