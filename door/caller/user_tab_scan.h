// The duplicate check's pass over Synchronet's user.tab: its users in the file's order,
// deleted and inactive ones passed over. It is the pass over USERS.BBS (user_scan.h) with
// 1000-byte lines for records: with wanted numbers only the lines whose telephone field
// may match one of them come out, a large file read by the same worker slices.
#pragma once

#include <filesystem>
#include <optional>

#include "common/file_ops.h"
#include "door/caller/user_scan.h"
#include "door/host/user_tab.h"

namespace rv {

class UserTabScan {
 public:
  // `layout`: as for UserFileScan.
  explicit UserTabScan(const std::filesystem::path& path, FileOps& ops = system_file_ops(),
                       const std::optional<UserScanLayout>& layout = std::nullopt);
  bool is_open() const { return lines_.is_open(); }
  // The errno of a failed open.
  int error_number() const { return open_error_; }
  // Only before the first next(): the users whose number may be one of these, or all.
  void want(const SevenDigits& digits) { phone_.want(digits); }
  void want_all() { all_ = true; }
  // The next user (deleted and inactive ones passed over); false at the end of the file,
  // or when a read failed (read_error() then tells why).
  bool next(UserTabRecord& record);
  int read_error() const { return lines_.read_error(); }

 private:
  UserFileScan lines_;
  int open_error_ = 0;
  UserTabPhoneFilter phone_;
  bool all_ = false;
  bool started_ = false;
};

}  // namespace rv
