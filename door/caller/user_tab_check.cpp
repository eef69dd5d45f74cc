// The duplicate check over Synchronet's user.tab: every user (deleted and inactive ones
// passed over) whose one telephone number has the exchange and last four digits of one of
// the caller's numbers is judged by name_check, in the user base's order, as for USERS.BBS.
#include <cerrno>
#include <cstring>

#include "door/caller/phone_split.h"
#include "door/caller/user_tab_scan.h"
#include "door/core/door.h"

namespace rv {

namespace {

bool seven_digits(const Number& n, SevenDigits& out) {
  const std::string_view exchange = text_of(n.prefix), last_four = text_of(n.suffix);
  if (exchange.size() != 3 || last_four.size() != 4) return false;
  std::memcpy(out.digits, exchange.data(), 3);
  std::memcpy(out.digits + 3, last_four.data(), 4);
  return true;
}

}  // namespace

void Door::dup_check_user_tab(const std::filesystem::path& path) {
  UserTabScan users(path, *files_, user_scan_layout_);
  // A user base that cannot be read to its end would hide the users past the failure: the
  // run ends as without the file.
  auto unreadable = [&](const char* what, int error_number) {
    const std::string file_name = path.filename().string();
    platform_.screen.put("\n\n" + file_name + " file not found, Aborting....\n\r");
    platform_.std_out.report("rellavox: cannot " + std::string(what) + " " + path.string() + ": " +
                             error_text(error_number));
    end_run(exit_code::no_user_file, EndReason::no_user_file);
  };
  if (!users.is_open()) unreadable("open", users.error_number());
  verdicts_.taken_by_other = {false, false};
  bool all = false;
  for (std::size_t x = 0; x < 2; ++x) {
    SevenDigits d;
    if (!caller_.numbers[x].good) continue;
    if (seven_digits(caller_.numbers[x], d))
      users.want(d);
    else
      all = true;
  }
  if (all) users.want_all();
  for (UserTabRecord record; users.next(record);) {
    const Number number = split_number(record.phone);
    if (!number.good) continue;
    // The caller's own record may go by its alias or its real name.
    const std::string& shown = !equal_ignore_case(record.alias, text_of(caller_.name)) &&
                                       equal_ignore_case(record.name, text_of(caller_.name))
                                   ? record.name
                                   : record.alias;
    for (std::size_t x = 0; x < 2; ++x) {
      if (!caller_.numbers[x].good || verdicts_.taken_by_other[x]) continue;
      if (number.pref == caller_.numbers[x].pref && number.suff == caller_.numbers[x].suff) {
        name_check(static_cast<int>(x), shown, record.level);
      }
    }
    if (verdicts_.taken_by_other[0] && verdicts_.taken_by_other[1]) return;
  }
  if (users.read_error() != 0) unreadable("read", users.read_error());
}

}  // namespace rv
