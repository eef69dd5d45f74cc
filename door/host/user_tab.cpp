#include "door/host/user_tab.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "common/file_ops.h"

namespace rv {

namespace {

constexpr std::size_t kLinesPerRead = 1024;  // 1 MB reads
constexpr std::size_t kPage = 4096;

std::uint32_t hex_value(std::string_view text) {
  std::uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return v;
}

std::uint16_t decimal_word(std::string_view text) {
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned long>(c - '0');
    if (v > 65535) v = 65535;
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

std::string_view user_tab_field_of(std::span<const std::uint8_t> line, std::size_t n) {
  const char* p = reinterpret_cast<const char*>(line.data());
  const char* end = p + line.size();
  for (std::size_t k = 0; k < n; ++k) {
    const void* tab = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
    if (!tab) return {};
    p = static_cast<const char*>(tab) + 1;
  }
  const void* tab = std::memchr(p, '\t', static_cast<std::size_t>(end - p));
  const char* stop = tab ? static_cast<const char*>(tab) : end;
  std::string_view field(p, static_cast<std::size_t>(stop - p));
  if (const std::size_t lf = field.find('\n'); lf != std::string_view::npos)
    field = field.substr(0, lf);
  return field;
}

bool read_user_tab_line(std::span<const std::uint8_t> line, std::uint64_t number,
                        UserTabRecord& record) {
  if (hex_value(user_tab_field_of(line, user_tab_field::misc)) & (kUserDeleted | kUserInactive))
    return false;
  record.number = number;
  record.alias = std::string(user_tab_field_of(line, user_tab_field::alias));
  record.name = std::string(user_tab_field_of(line, user_tab_field::name));
  record.phone = std::string(user_tab_field_of(line, user_tab_field::phone));
  record.level = decimal_word(user_tab_field_of(line, user_tab_field::level));
  return true;
}

UserTabScan::UserTabScan(const std::filesystem::path& path) {
  fd_ = open_regular(system_file_ops(), path.c_str(), O_RDONLY);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  if (size > 0) lines_ = static_cast<std::uint64_t>(size) / kUserTabLine;
  // Page-aligned: the kernel copies into it several times faster than to an odd address.
  buffer_.reset(static_cast<std::uint8_t*>(
      ::operator new[](kLinesPerRead* kUserTabLine, std::align_val_t{kPage})));
}

UserTabScan::~UserTabScan() {
  if (fd_ >= 0) ::close(fd_);
}

void UserTabScan::want(const SevenDigits& digits) {
  if (count_ < 2) wanted_[count_++] = digits;
}

bool UserTabScan::refill() {
  base_ += filled_;
  filled_ = at_ = 0;
  if (base_ >= lines_) return false;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kLinesPerRead, lines_ - base_));
  std::size_t got = 0;
  while (got < want * kUserTabLine) {
    const ssize_t n = ::pread(fd_, buffer_.get() + got, want * kUserTabLine - got,
                              static_cast<off_t>(base_ * kUserTabLine + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  filled_ = got / kUserTabLine;
  if (filled_ < want) lines_ = base_ + filled_;  // cut short while read: no further
  return filled_ > 0;
}

// The telephone field's last seven digits against the wanted numbers. The field is found
// by its TABs, a few short fields into the line.
bool UserTabScan::may_match(std::span<const std::uint8_t> line) const {
  if (all_) return true;
  if (count_ == 0) return false;
  // As far as the run keeps a number (19 characters), as split_number reads it.
  const std::string_view phone = user_tab_field_of(line, user_tab_field::phone).substr(0, 19);
  char last[7];
  int missing = 7;
  for (std::size_t i = phone.size(); i-- > 0 && missing > 0;)
    if (phone[i] >= '0' && phone[i] <= '9') last[--missing] = phone[i];
  if (missing > 0) return false;
  for (int k = 0; k < count_; ++k)
    if (std::memcmp(last, wanted_[k].digits, 7) == 0) return true;
  return false;
}

bool UserTabScan::next(UserTabRecord& record) {
  if (fd_ < 0) return false;
  for (;;) {
    if (at_ == filled_ && !refill()) return false;
    const std::span<const std::uint8_t> line(buffer_.get() + at_ * kUserTabLine, kUserTabLine);
    const std::uint64_t number = base_ + at_ + 1;
    ++at_;
    if (may_match(line) && read_user_tab_line(line, number, record)) return true;
  }
}

}  // namespace rv
