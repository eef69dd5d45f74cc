// A drop file without the caller's telephone numbers (DOOR32.SYS, DORINFO1.DEF, CHAIN.TXT
// have no field for one; ENiGMA's DOOR.SYS holds a fixed text in their place): the numbers
// come from the caller's own record in the user base, found by name. With no number at
// all there is nothing to call back: the caller and the log are told why, and the run ends.
#include <cerrno>

#include "door/caller/phone_split.h"
#include "door/caller/user_file.h"
#include "door/caller/user_scan.h"
#include "door/core/door.h"

namespace rv {

namespace {

bool no_number(const Door& d) {
  return text_of(d.u_phone[0].typed).empty() && text_of(d.u_phone[1].typed).empty();
}

// The numbers of the first USERS.BBS record with the caller's name, in any letter case.
// `unreadable`: the file is there but could not be read to that record.
bool numbers_from_users_bbs(Door& d, bool& unreadable) {
  UserFileScan users(d.node_file("USERS.BBS"), *d.files);
  if (!users.is_open()) {
    unreadable = errno != ENOENT;
    return false;
  }
  for (ScannedRecord record; users.next(record);) {
    Text<40> record_name{};
    copy_counted_text(record.bytes, user_offset::name, user_field_chars::name, record_name);
    if (!equal_ignore_case(text_of(record_name), text_of(d.name))) continue;
    Text<20> typed{};
    copy_counted_text(record.bytes, user_offset::home_phone, user_field_chars::phone, typed);
    d.u_phone[0] = split_number(text_of(typed));
    copy_counted_text(record.bytes, user_offset::data_phone, user_field_chars::phone, typed);
    d.u_phone[1] = split_number(text_of(typed));
    return true;
  }
  unreadable = users.read_error() != 0;
  return false;
}

}  // namespace

void Door::numbers_from_user_base() {
  // EXITINFO.BBS carries the caller's record, numbers included, as it always has.
  if (!drop || drop->choice.kind == DropFileKind::exitinfo_bbs || !no_number(*this)) return;
  bool unreadable = false;
  numbers_from_users_bbs(*this, unreadable);
  // A user base that cannot be read says nothing of the caller's numbers: the duplicate
  // check, which reads it next, ends the run as for a user file that cannot be read.
  if (unreadable || !no_number(*this)) return;
  send_text(
      "\n\rThe BBS has no telephone number for you, so there is no number to call back."
      "\n\rPlease ask the sysop to add yours.\n\r");
  log_outside_text("Door could not run: no telephone number for ", text_of(name),
                   " in the drop file or the user base");
  end_run(exit_code::ran, EndReason::no_phone_number);
}

}  // namespace rv
