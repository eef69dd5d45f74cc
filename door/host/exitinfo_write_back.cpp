#include "door/host/exitinfo_write_back.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "door/host/binary_fields.h"
#include "door/host/exitinfo_layout.h"

namespace rv {

namespace {

constexpr long kName = exitinfo::name;
constexpr long kFlags = exitinfo::flags;
constexpr long kSecurity = exitinfo::level;
constexpr long kWriteBackEnd = kSecurity + 2;

}  // namespace

// The write goes only into the file the run read: when another file has been put in its
// place (another device or inode), or the file now names another caller than the one read
// at the start, nothing is written. The bytes from the caller's name to the level's high
// byte are read in one read, and those from the first flag to the level written in one
// write, so a failure at any step (open, seek, read, write) leaves the file as it was
// rather than half upgraded; the bytes between the two fields are written back unchanged.
// The file never grows: one too short to hold both fields is left alone.
std::string ExitInfoWriteBack::write(const Upgrade& upgrade) {
  FileOps& io = io_;
  auto failed = [](const char* step) {
    return std::string(step) + " failed: " + error_text(errno);
  };
  const int fd = open_regular(io, path_.c_str(), O_RDWR);
  if (fd < 0) return failed("open");
  std::string reason;
  struct stat st {};
  off_t size = 0;
  std::uint8_t span[kWriteBackEnd - kName];
  std::uint8_t* const written = span + (kFlags - kName);
  constexpr std::size_t kWritten = kWriteBackEnd - kFlags;
  // Whether the name field at the start of span is the caller's read at the start.
  auto names_the_caller = [&] {
    return counted_field(std::span<const std::uint8_t>(span, 1 + exitinfo::name_chars), 0,
                         exitinfo::name_chars) == upgrade.name;
  };
  if (io.fstat(fd, &st) != 0) {
    reason = failed("fstat");
  } else if (read_ && (st.st_dev != read_->device || st.st_ino != read_->inode)) {
    reason = "another file was put in its place during the run";
  } else if (size = io.seek(fd, 0, SEEK_END); size < 0) {
    reason = failed("seek");
  } else if (size < kWriteBackEnd) {
    reason = "the file is too short to hold the flags and the level";
  } else if (io.seek(fd, kName, SEEK_SET) != kName) {
    reason = failed("seek");
  } else if (ssize_t got = io.read(fd, span, sizeof span);
             got != static_cast<ssize_t>(sizeof span)) {
    reason = got < 0 ? failed("read") : "the file ended while being read";
  } else if (!names_the_caller()) {
    reason = "the file now holds another caller";
  } else {
    for (std::size_t n = 0; n < 4; ++n) written[n] = upgrade.flags[n];
    written[kSecurity - kFlags] = static_cast<std::uint8_t>(upgrade.level & 0xFF);
    written[kSecurity - kFlags + 1] = static_cast<std::uint8_t>(upgrade.level >> 8);
    if (io.seek(fd, kFlags, SEEK_SET) != kFlags) {
      reason = failed("seek");
    } else if (ssize_t put = io.write(fd, written, kWritten);
               put != static_cast<ssize_t>(kWritten)) {
      reason = put < 0 ? failed("write")
                       : "write failed: only " + std::to_string(put) + " of " +
                             std::to_string(kWritten) + " bytes were written";
    }
  }
  if (io.close(fd) != 0 && reason.empty()) reason = failed("close");
  return reason;
}

}  // namespace rv
