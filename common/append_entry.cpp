// One entry appended whole or not at all (see append_entry.h).
#include "common/append_entry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace rv {
namespace {

// The size of the open file, or -1.
off_t size_of(FileOps& ops, int fd) {
  struct stat st {};
  return ops.fstat(fd, &st) == 0 ? st.st_size : -1;
}

// True when the file holds bytes and the last of them is not a line feed: a partial entry
// from before (a crash, or a cut that failed) that the next entry must not glue onto.
bool ends_inside_a_line(FileOps& ops, int fd, off_t size) {
  if (size <= 0) return false;
  char last = '\n';
  if (ops.seek(fd, size - 1, SEEK_SET) != size - 1) return false;
  return ops.read(fd, &last, 1) == 1 && last != '\n';
}

}  // namespace

AppendResult append_entry(const std::filesystem::path& path, std::string_view entry,
                          std::string_view line_end, FileOps& ops, Clock& clock,
                          mode_t new_file_mode, AppendTo to) {
  AppendResult result;
  auto open = [&](int flags) {
    return to == AppendTo::regular_file
               ? open_regular(ops, path.c_str(), flags, new_file_mode)
               : open_without_blocking(ops, path.c_str(), flags, new_file_mode);
  };
  // Read access only serves the look at the file's last byte; a log the door may only
  // write to is still written. A FIFO is opened for writing only: opened for reading too
  // it is its own reader, and the entries would vanish with it as if written, where for
  // writing alone it cannot be opened while no program reads it.
  struct stat st {};
  const bool looked = to == AppendTo::any_file && ops.stat(path.c_str(), &st) == 0;
  const bool fifo = looked && S_ISFIFO(st.st_mode);
  bool readable = !fifo;
  int fd = fifo ? -1 : open(O_RDWR | O_APPEND | O_CREAT);
  if (fifo || (fd < 0 && errno == EACCES)) {
    readable = false;
    fd = open(O_WRONLY | O_APPEND | O_CREAT);
  }
  if (fd < 0) {
    // ENXIO speaks of a missing device: say what the file is instead.
    result.error = errno;
    if (errno == ENXIO && fifo) result.error = kErrorFifoUnread;
    if (errno == ENXIO && looked && S_ISSOCK(st.st_mode)) result.error = kErrorIsSocket;
    return result;
  }
  const bool locked = lock_within(ops, fd, FileLock::exclusive, clock);
  // A lock still held by another writer means that writer may be in the middle of its own
  // entry, whose last byte is not on disk yet: the file's end then says nothing about a
  // partial line, and ending it would add an empty line once that entry is complete.
  const bool busy = !locked && (errno == EAGAIN || errno == EACCES || errno == EINTR);
  const off_t before = size_of(ops, fd);

  std::string bytes;
  if (readable && !busy && ends_inside_a_line(ops, fd, before)) bytes = line_end;
  bytes += entry;

  const ssize_t written = ops.write(fd, bytes.data(), bytes.size());
  if (written < 0) {
    result.error = errno;
  } else if (static_cast<std::size_t>(written) != bytes.size()) {
    result.error = ENOSPC;
    // Cut back what went out, unless another writer (one that takes no lock) has added
    // to the file since: its bytes are not ours to cut.
    const bool only_ours = before >= 0 && size_of(ops, fd) == before + written;
    if (written > 0 && !(only_ours && ops.ftruncate(fd, before) == 0)) result.torn = true;
  }
  if (locked) ops.lock(fd, FileLock::unlock);
  if (ops.close(fd) != 0 && result.error == 0) result.error = errno;
  return result;
}

}  // namespace rv
