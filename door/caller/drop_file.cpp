#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/caller/drop_file_fields.h"
#include "door/core/door.h"

namespace rv {

namespace {

constexpr const char* kDropFileName = "EXITINFO.BBS";
constexpr long kUserRecord = 241;
constexpr long kFlags = 361;     // four bytes
constexpr long kSecurity = 373;  // little-endian word
constexpr long kWriteBackEnd = kSecurity + 2;

// Value of a two-character decimal field; stops at the first non-digit.
std::int16_t two_digits(const std::uint8_t* chars) {
  int v = 0;
  for (int i = 0; i < 2 && chars[i] >= '0' && chars[i] <= '9'; ++i) v = v * 10 + (chars[i] - '0');
  return static_cast<std::int16_t>(v);
}

struct FileCloser {
  std::FILE*& file;
  ~FileCloser() {
    if (file) std::fclose(file);
    file = nullptr;
  }
};

}  // namespace

// Reads the caller from the drop file the BBS left: speed, name, both numbers, city,
// terminal type, flags, level, login time and time limit. A field the file is too short
// for reads as zero or empty.
void Door::extract() {
  exit_info = std::fopen(node_file(kDropFileName).c_str(), "r+b");
  if (!exit_info) {
    const int error_number = errno;
    p.std_out.write("\n\nEXITINFO.BBS file not found, Aborting....\n");
    report_not_opened(kDropFileName, error_number,
                      "the door reads it and writes the caller's level and flags back");
    end_run(0, EndReason::no_drop_file);
  }
  FileCloser closer{exit_info};

  baud = static_cast<std::int16_t>(read_word(exit_info, 0));
  p1 = kUserRecord;
  read_pstring(exit_info, p1, name);
  load_phone();
  read_pstring(exit_info, p1 + 36, city);
  attributes = read_byte(exit_info, p1 + 119);
  ansi_mode = (attributes & 0x08) ? 1 : 0;
  for (std::size_t n = 0; n < 4; ++n)
    flag_in[n] = read_byte(exit_info, kFlags + static_cast<long>(n));
  secure = read_word(exit_info, kSecurity);
  std::uint8_t ltime[5];
  read_bytes(exit_info, 421, ltime);
  tmlimit = read_word(exit_info, 435);

  log_hour = two_digits(ltime);
  log_min = two_digits(ltime + 3);
  limit_hour = static_cast<std::int16_t>(tmlimit / 60);
  limit_min = static_cast<std::int16_t>(tmlimit % 60);
}

// Writes the flags and the level back where the BBS reads them, and nothing else. The
// file never grows: one too short to hold both fields is left alone. False when the BBS
// will not see the new access; `why` then says what failed.
bool Door::update_external(std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  std::FILE* file = std::fopen(node_file(kDropFileName).c_str(), "r+b");
  if (!file) return fail(std::strerror(errno));
  FileCloser closer{file};

  if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) < kWriteBackEnd)
    return fail("the file is too short to hold the flags and the level");
  bool ok = true;
  for (std::size_t n = 0; n < 4 && ok; ++n) {
    ok = std::fseek(file, kFlags + static_cast<long>(n), SEEK_SET) == 0 &&
         std::fputc(flag_in[n], file) != EOF;
  }
  const unsigned char level[2] = {static_cast<unsigned char>(secure & 0xFF),
                                  static_cast<unsigned char>(secure >> 8)};
  ok = ok && std::fseek(file, kSecurity, SEEK_SET) == 0 && std::fwrite(level, 1, 2, file) == 2;
  int error = ok ? 0 : errno;
  std::FILE* closing = file;
  file = nullptr;
  if (std::fclose(closing) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) return fail(error ? std::strerror(error) : "write failed");
  return true;
}

}  // namespace rv
