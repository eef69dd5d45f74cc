#include <cerrno>
#include <cstring>

#include "door/caller/user_file.h"
#include "door/caller/user_scan.h"
#include "door/core/door.h"

namespace rv {

namespace {

// The seven digits (exchange and last four) that a record's number must end in to match
// the caller's number x.
bool caller_digits(const Door& d, std::size_t x, char (&digits)[7]) {
  std::string_view exchange = text_of(d.u_prefix[x]), last_four = text_of(d.u_suffix[x]);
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
    if (d.u_good[x] != 1 || d.dupe[x] != 0) continue;
    char digits[7];
    if (!caller_digits(d, x, digits)) return false;
    matcher.add(digits);
  }
  return true;
}

// Reads one record into the scan's working state and splits its two numbers.
void load_record(Door& d, std::span<const std::uint8_t> record, std::uint64_t index) {
  d.p1 = static_cast<long>(index * kUserRecordSize);
  copy_counted_text(record, user_offset::name, user_field_chars::name, d.search_name);
  copy_counted_text(record, user_offset::home_phone, user_field_chars::phone, d.phone[0]);
  copy_counted_text(record, user_offset::data_phone, user_field_chars::phone, d.phone[1]);
  d.search_sec = word_at(record, user_offset::security);
  for (d.j = 0; d.j < 2; ++d.j) {
    std::size_t n = static_cast<std::size_t>(d.j);
    if (text_of(d.phone[n]).size() < 7)
      d.good_phone[n] = 0;
    else
      d.get_phone();
  }
}

}  // namespace

// Scans USERS.BBS for other accounts with the exchange and last four digits of one of the
// caller's numbers (area codes are not compared) and lets name_check judge each one.
void Door::dup_check() {
  good_phone = {0, 0};
  UserFileScan users(node_file("USERS.BBS"));
  if (!users.is_open()) {
    const int error_number = errno;
    p.screen.put("\n\nUSERS.BBS file not found, Aborting....\n\r");
    report_not_opened("USERS.BBS", error_number);
    end_run(2, EndReason::no_user_file);
  }
  dupe = {0, 0};

  // Records that cannot match are skipped unread, which is nearly all of them; the last
  // one is still read, so that the working state ends as a full scan leaves it.
  SevenDigitMatcher matcher;
  bool check_all = !open_numbers(*this, matcher);
  if (!check_all) users.narrow(matcher);
  const std::uint64_t total = users.records();
  for (ScannedRecord record; users.next(record);) {
    if (!check_all && !matcher.matches_either(record.bytes) && record.index + 1 != total) continue;
    load_record(*this, record.bytes, record.index);
    for (std::size_t x = 0; x < 2; ++x) {
      if (u_good[x] != 1 || dupe[x] != 0) continue;
      for (std::size_t n = 0; n < 2; ++n) {
        if (good_phone[n] == 1 && pref[n] == u_pref[x] && suff[n] == u_suff[x]) {
          dupe[x] = 1;
          name_check(static_cast<int>(x));
          break;
        }
      }
    }
    if (dupe[0] == 1 && dupe[1] == 1) return;
    check_all = !open_numbers(*this, matcher);
  }
}

// Judges one other account that uses the caller's number r1: the caller's own record
// (same name, any letter case) clears the number; another account locks it out when it
// comes before the caller's own record or has a higher level, else it is allowed.
void Door::name_check(int r1) {
  if (r1 != 0 && r1 != 1) return;
  std::size_t x = static_cast<std::size_t>(r1);
  if (equal_ignore_case(text_of(search_name), text_of(name))) {
    dupe_order[x] = 1;
    dupe[x] = 0;
    return;
  }
  // The name comes from the user file: its control bytes go into the log made visible.
  if (search_sec > secure || dupe_order[x] == 0) {
    log_outside_text("Same phone number as ", text_of(search_name), " and locked out");
  } else {
    log_outside_text("Same phone number as ", text_of(search_name), " but allowed for callback");
    dupe[x] = 0;
  }
}

}  // namespace rv
