/*
 * Fixes the wanted numbers as a line filter at the first next(), then parses only lines that may
 * match, or every line after want_all().
 */
#include "door/caller/user_tab_scan.h"

#include <cerrno>

namespace rv {

// lines_ must stay declared before open_error_, so that errno is read right after the open.
UserTabScan::UserTabScan(const std::filesystem::path& path, FileOps& ops,
                         const std::optional<UserScanLayout>& layout)
    : lines_(path, ops, kUserTabLine, layout), open_error_(lines_.is_open() ? 0 : errno) {}

bool UserTabScan::next(UserTabRecord& record) {
  if (!started_) {
    started_ = true;
    if (!all_ && phone_.wants_any())
      lines_.narrow(
          [phone = phone_](std::span<const std::uint8_t> line) { return phone.may_match(line); });
  }
  if (!all_ && !phone_.wants_any()) return false;
  // Lines are tested again because narrowing permits leaving some out but doesn't promise it;
  // index 0 is passed as 1.
  for (ScannedRecord line; lines_.next(line);)
    if ((all_ || phone_.may_match(line.bytes)) &&
        read_user_tab_line(line.bytes, line.index + 1, record))
      return true;
  return false;
}

}  // namespace rv
