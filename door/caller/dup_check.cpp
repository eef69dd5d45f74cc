// The duplicate check: USERS.BBS scanned for other accounts that use one of the caller's
// numbers, each judged (the caller's own record, an account that locks the number out, one
// that is allowed) with a log line for every other account.
#include <cerrno>
#include <cstring>

#include "door/caller/phone_split.h"
#include "door/caller/user_file.h"
#include "door/caller/user_scan.h"
#include "door/core/door.h"

namespace rv {

namespace {

// The seven digits (exchange and last four) that a record's number must end in to match
// the caller's number x.
bool caller_digits(const Door& d, std::size_t x, char (&digits)[7]) {
  const Number& number = d.caller().numbers[x];
  std::string_view exchange = text_of(number.prefix), last_four = text_of(number.suffix);
  if (exchange.size() != 3 || last_four.size() != 4) return false;
  std::memcpy(digits, exchange.data(), 3);
  std::memcpy(digits + 3, last_four.data(), 4);
  return true;
}

// The caller's numbers still being searched for. False when a number's texts are not the
// usual three and four digits: then every record gets the full comparison.
bool open_numbers(const Door& d, SevenDigitMatcher& matcher) {
  matcher.clear();
  for (std::size_t x = 0; x < 2; ++x) {
    if (!d.caller().numbers[x].callable() || d.verdicts().taken_by_other[x]) continue;
    char digits[7];
    if (!caller_digits(d, x, digits)) return false;
    matcher.add(digits);
  }
  return true;
}

// One of a record's numbers, split as the caller's are.
Number record_number(std::span<const std::uint8_t> record, std::size_t off) {
  Text<20> typed{};
  copy_counted_text(record, off, user_field_chars::phone, typed);
  return split_number(text_of(typed));
}

// Compares one record's numbers with the caller's numbers still open (exchange and last
// four digits only) and lets name_check judge each match.
void check_record(Door& d, std::span<const std::uint8_t> record) {
  const std::array<Number, 2> phone = {record_number(record, user_offset::home_phone),
                                       record_number(record, user_offset::data_phone)};
  Text<40> search_name{};
  copy_counted_text(record, user_offset::name, user_field_chars::name, search_name);
  const std::uint16_t search_sec = word_at(record, user_offset::security);
  for (std::size_t x = 0; x < 2; ++x) {
    if (!d.caller().numbers[x].callable() || d.verdicts().taken_by_other[x]) continue;
    for (const Number& n : phone) {
      if (n.good && n.pref == d.caller().numbers[x].pref && n.suff == d.caller().numbers[x].suff) {
        d.name_check(static_cast<int>(x), text_of(search_name), search_sec);
        break;
      }
    }
  }
}

}  // namespace

// Scans USERS.BBS for other accounts with the exchange and last four digits of one of the
// caller's numbers (area codes are not compared) and lets name_check judge each one.
UserBaseChoice Door::user_base() {
  return choose_user_base(options_.user_base, platform_.node_dir, node_file("USERS.BBS"),
                          options_.synchronet_data);
}

void Door::dup_check() {
  const UserBaseChoice base = user_base();
  if (base.kind == UserBaseKind::none) {
    verdicts_.taken_by_other = {false, false};
    platform_.screen.put(
        "No duplicate check (--user-base none): the numbers are not compared with "
        "other accounts.\r\n");
    return;
  }
  if (base.kind == UserBaseKind::user_tab) return dup_check_user_tab(base.path);
  UserFileScan users(base.path, *files_, kUserRecordSize, user_scan_layout_);
  // A user file that cannot be read to its end would hide the accounts past the failure:
  // the run ends as without the file.
  auto unreadable = [&](int error_number, bool opened) {
    platform_.screen.put("\n\nUSERS.BBS file not found, Aborting....\n\r");
    if (opened)
      report_not_read("USERS.BBS", error_number);
    else
      report_not_opened("USERS.BBS", error_number);
    end_run(exit_code::no_user_file, EndReason::no_user_file);
  };
  if (!users.is_open()) unreadable(errno, false);
  verdicts_.taken_by_other = {false, false};

  // Records that cannot match are skipped unread, which is nearly all of them.
  SevenDigitMatcher matcher;
  bool check_all = !open_numbers(*this, matcher);
  if (!check_all) users.narrow(matcher);
  for (ScannedRecord record; users.next(record);) {
    if (!check_all && !matcher.matches_either(record.bytes)) continue;
    check_record(*this, record.bytes);
    if (verdicts_.taken_by_other[0] && verdicts_.taken_by_other[1]) return;
    check_all = !open_numbers(*this, matcher);
  }
  if (users.read_error() != 0) unreadable(users.read_error(), true);
}

// Judges one other account that uses the caller's number which, marked taken until then:
// the caller's own record (same name, any letter case) clears the number; another account
// locks it out when it comes before the caller's own record or has a higher level, else
// it is allowed.
void Door::name_check(int which, std::string_view search_name, std::uint16_t search_sec) {
  if (which != 0 && which != 1) return;
  std::size_t x = static_cast<std::size_t>(which);
  verdicts_.taken_by_other[x] = true;
  if (equal_ignore_case(search_name, text_of(caller_.name))) {
    verdicts_.own_record_seen[x] = true;
    verdicts_.taken_by_other[x] = false;
    return;
  }
  // The name comes from the user file: its control bytes go into the log made visible.
  if (search_sec > caller_.level || !verdicts_.own_record_seen[x]) {
    log_outside_text("Same phone number as ", search_name, " and locked out");
  } else {
    log_outside_text("Same phone number as ", search_name, " but allowed for callback");
    verdicts_.taken_by_other[x] = false;
  }
}

}  // namespace rv
