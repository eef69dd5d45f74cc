// A drop file without the caller's telephone numbers (DOOR32.SYS, DORINFO1.DEF, CHAIN.TXT
// have no field for one; ENiGMA's DOOR.SYS holds a fixed text in their place): the numbers
// come from the caller's own record in the user base, found by name. With no number at
// all there is nothing to call back: the caller and the log are told why, and the run ends.
#include <cerrno>

#include "door/caller/phone_split.h"
#include "door/caller/user_file.h"
#include "door/caller/user_scan.h"
#include "door/caller/user_tab_scan.h"
#include "door/core/door.h"

namespace rv {

namespace {

bool no_number(const Caller& caller) {
  return text_of(caller.numbers[0].typed).empty() && text_of(caller.numbers[1].typed).empty();
}

// The numbers of the first USERS.BBS record with the caller's name, in any letter case.
// `unreadable`: the file is there but could not be read to that record.
bool numbers_from_users_bbs(Caller& caller, FileOps& files_, const std::filesystem::path& path,
                            bool& unreadable) {
  UserFileScan users(path, files_);
  if (!users.is_open()) {
    unreadable = errno != ENOENT;
    return false;
  }
  for (ScannedRecord record; users.next(record);) {
    Text<40> record_name{};
    copy_counted_text(record.bytes, user_offset::name, user_field_chars::name, record_name);
    if (!equal_ignore_case(text_of(record_name), text_of(caller.name))) continue;
    Text<20> typed{};
    copy_counted_text(record.bytes, user_offset::home_phone, user_field_chars::phone, typed);
    caller.numbers[0] = split_number(text_of(typed));
    copy_counted_text(record.bytes, user_offset::data_phone, user_field_chars::phone, typed);
    caller.numbers[1] = split_number(text_of(typed));
    return true;
  }
  unreadable = users.read_error() != 0;
  return false;
}

// The number of the caller's user.tab line: the user number the drop file gave, when that
// line names the caller, else the first line with the caller's alias or real name.
// Synchronet keeps one number, which it writes as both.
bool numbers_from_user_tab(Caller& caller, FileOps& files_, const std::filesystem::path& path,
                           bool& unreadable) {
  UserTabScan users(path, files_);
  if (!users.is_open()) {
    unreadable = users.error_number() != ENOENT;
    return false;
  }
  users.want_all();
  const std::uint32_t number = caller.drop ? caller.drop->caller.user_number : 0;
  std::optional<std::string> by_name;
  for (UserTabRecord record; users.next(record);) {
    const bool named = equal_ignore_case(record.alias, text_of(caller.name)) ||
                       equal_ignore_case(record.name, text_of(caller.name));
    if (!named) continue;
    if (record.number == number || number == 0) {
      by_name = record.phone;
      break;
    }
    if (!by_name) by_name = record.phone;
  }
  if (!by_name) {
    unreadable = users.read_error() != 0;
    return false;
  }
  caller.numbers[0] = caller.numbers[1] = split_number(*by_name);
  return true;
}

}  // namespace

void Door::numbers_from_user_base() {
  // EXITINFO.BBS carries the caller's record, numbers included, as it always has.
  if (!caller_.drop || caller_.drop->choice.kind == DropFileKind::exitinfo_bbs ||
      !no_number(caller_))
    return;
  bool unreadable = false;
  const UserBaseChoice base = user_base();
  if (base.kind == UserBaseKind::users_bbs)
    numbers_from_users_bbs(caller_, *files_, base.path, unreadable);
  if (base.kind == UserBaseKind::user_tab)
    numbers_from_user_tab(caller_, *files_, base.path, unreadable);
  // A user base that cannot be read says nothing of the caller's numbers: the duplicate
  // check, which reads it next, ends the run as for a user file that cannot be read.
  if (unreadable || !no_number(caller_)) return;
  caller_now().send_text(
      "\n\rThe BBS has no telephone number for you, so there is no number to call back."
      "\n\rPlease ask the sysop to add yours.\n\r");
  log_outside_text("Door could not run: no telephone number for ", text_of(caller_.name),
                   " in the drop file or the user base");
  end_run(exit_code::ran, EndReason::no_phone_number);
}

}  // namespace rv
