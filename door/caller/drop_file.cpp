// The caller's drop file (EXITINFO.BBS): extract reads who the caller is from it once at
// the start of the run (speed, name, numbers, city, ANSI, flags, level, time left), and
// update_external writes the new level and flags back into it after a validation.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "door/caller/drop_file_fields.h"
#include "door/core/door.h"

namespace rv {

namespace {

constexpr const char* kDropFileName = "EXITINFO.BBS";
constexpr long kUserRecord = 241;
constexpr long kName = kUserRecord + long{user_offset::name};
constexpr long kFlags = 361;     // four bytes
constexpr long kSecurity = 373;  // little-endian word
constexpr long kWriteBackEnd = kSecurity + 2;

// Value of a two-character decimal field; stops at the first non-digit.
std::int16_t two_digits(const std::uint8_t* chars) {
  int v = 0;
  for (int i = 0; i < 2 && chars[i] >= '0' && chars[i] <= '9'; ++i) v = v * 10 + (chars[i] - '0');
  return static_cast<std::int16_t>(v);
}

// The drop file's last field a run reads is the time limit, a word at 435.
constexpr std::size_t kReadBytes = 437;

}  // namespace

// Reads the caller from the drop file the BBS left: speed, name, both numbers, city,
// terminal type, flags, level, login time and time limit. A field the file does not hold
// whole reads as zero or empty; a text is cut at the size of its field.
void Door::extract() {
  const int fd = open_regular(*files, node_file(kDropFileName).c_str(), O_RDWR);
  if (fd < 0) {
    const int error_number = errno;
    p.std_out.write("\n\nEXITINFO.BBS file not found, Aborting....\n");
    report_not_opened(kDropFileName, error_number,
                      "the door reads it and writes the caller's level and flags back");
    // Not there: the plain end. There but refused: the door could not do its job.
    if (error_number == ENOENT) end_run(exit_code::ran, EndReason::no_drop_file);
    log_text("Door could not start: EXITINFO.BBS cannot be opened for reading and writing: %s",
             error_text(error_number).c_str());
    end_run(exit_code::drop_file_unusable, EndReason::drop_file_unusable);
  }
  // Which file this is, so that the write-back can tell it from one put in its place.
  struct stat st {};
  drop_file_known = files->fstat(fd, &st) == 0;
  if (drop_file_known) {
    drop_file_device = st.st_dev;
    drop_file_inode = st.st_ino;
  }
  std::uint8_t bytes[kReadBytes];
  const ssize_t got = read_fully(*files, fd, bytes, sizeof bytes);
  const int read_error = errno;
  files->close(fd);
  // A read that fails is not the end of the file: the caller would be read as zeros.
  if (got < 0) {
    p.std_out.write("\n\nEXITINFO.BBS file not found, Aborting....\n");
    report_not_read(kDropFileName, read_error);
    log_text("Door could not start: EXITINFO.BBS cannot be read: %s",
             error_text(read_error).c_str());
    end_run(exit_code::drop_file_unusable, EndReason::drop_file_unusable);
  }
  exit_info = std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(got));
  struct Forget {
    std::span<const std::uint8_t>& bytes;
    ~Forget() { bytes = {}; }
  } forget{exit_info};

  baud = static_cast<std::int16_t>(read_word(exit_info, 0));
  read_pstring(exit_info, kName, user_field_chars::name, name);
  load_phone(kUserRecord);
  read_pstring(exit_info, kUserRecord + long{user_offset::city}, user_field_chars::city, city);
  const std::uint8_t attributes = read_byte(exit_info, kUserRecord + 119);
  ansi_mode = (attributes & 0x08) != 0;
  for (std::size_t n = 0; n < 4; ++n)
    flag_in[n] = read_byte(exit_info, kFlags + static_cast<long>(n));
  secure = read_word(exit_info, kSecurity);
  std::uint8_t ltime[5];
  read_bytes(exit_info, 421, ltime);
  const std::uint16_t tmlimit = read_word(exit_info, 435);

  log_hour = two_digits(ltime);
  log_min = two_digits(ltime + 3);
  limit_hour = static_cast<std::int16_t>(tmlimit / 60);
  limit_min = static_cast<std::int16_t>(tmlimit % 60);
}

// Writes the flags and the level back where the BBS reads them, and nothing else. The
// write goes only into the file extract read: when another file has been put in its place
// (another device or inode), or the file now names another caller than the one read at the
// start, nothing is written. The bytes from the caller's name to the level's high byte are
// read in one read, and those from the first flag to the level written in one write, so a
// failure at any step (open, seek, read, write) leaves the file as it was rather than half
// upgraded; the bytes between the two fields are written back unchanged. The file never
// grows: one too short to hold both fields is left alone. False when the BBS will not see
// the new access; `why` then says what failed.
bool Door::update_external(std::string* why) {
  FileOps& io = *files;
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  auto failed = [](const char* step) {
    return std::string(step) + " failed: " + error_text(errno);
  };

  const int fd = open_regular(io, node_file(kDropFileName).c_str(), O_RDWR);
  if (fd < 0) return fail(failed("open"));
  std::string reason;
  struct stat st {};
  off_t size = 0;
  std::uint8_t span[kWriteBackEnd - kName];
  std::uint8_t* const written = span + (kFlags - kName);
  constexpr std::size_t kWritten = kWriteBackEnd - kFlags;
  // Whether the name field at the start of span is the caller's read at the start.
  auto names_the_caller = [&] {
    decltype(name) now{};
    pstring_from(std::span<const std::uint8_t>(span, 1 + user_field_chars::name),
                 user_field_chars::name, now);
    return text_of(now) == text_of(name);
  };
  if (io.fstat(fd, &st) != 0) {
    reason = failed("fstat");
  } else if (drop_file_known && (st.st_dev != drop_file_device || st.st_ino != drop_file_inode)) {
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
    for (std::size_t n = 0; n < 4; ++n) written[n] = flag_in[n];
    written[kSecurity - kFlags] = static_cast<std::uint8_t>(secure & 0xFF);
    written[kSecurity - kFlags + 1] = static_cast<std::uint8_t>(secure >> 8);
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
  if (!reason.empty()) return fail(reason);
  return true;
}

}  // namespace rv
