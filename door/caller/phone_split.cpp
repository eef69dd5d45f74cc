#include <cstring>

#include "door/caller/drop_file_fields.h"
#include "door/core/door.h"

namespace rv {

namespace {

// Decimal value of a text of digits (at most four here, so it fits 16 bits).
std::int16_t digits_value(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return static_cast<std::int16_t>(v);
}

}  // namespace

// Splits number j: keeps its digits only, then takes the last four, the three before them
// (the exchange) and, with ten digits or more, the three before those (the area code).
void Door::get_phone() {
  auto& number = phone[static_cast<std::size_t>(j)];
  const std::size_t n_idx = static_cast<std::size_t>(j);

  Text<20> digits{};
  std::size_t n = 0;
  for (char c : text_of(number))
    if (c >= '0' && c <= '9' && n + 1 < digits.size()) digits[n++] = c;
  digits[n] = '\0';
  set_text(number, std::string_view(digits.data(), n));

  clear_text(area_code[n_idx]);
  clear_text(prefix[n_idx]);
  clear_text(suffix[n_idx]);
  area_code[n_idx][3] = '\0';
  prefix[n_idx][3] = '\0';
  suffix[n_idx][4] = '\0';

  if (n < 7) {
    good_phone[n_idx] = 0;
    return;
  }
  std::string_view all(digits.data(), n);
  set_text(suffix[n_idx], all.substr(n - 4, 4));
  set_text(prefix[n_idx], all.substr(n - 7, 3));
  area[n_idx] = 0;
  good_phone[n_idx] = 1;
  pref[n_idx] = digits_value(text_of(prefix[n_idx]));
  suff[n_idx] = digits_value(text_of(suffix[n_idx]));
  if (n >= 10) {
    set_text(area_code[n_idx], all.substr(n - 10, 3));
    area[n_idx] = digits_value(text_of(area_code[n_idx]));
  }
}

// The caller's two numbers from the drop file (open in extract, record at p1): kept as
// typed in user_phone, split into the caller's own arrays.
void Door::load_phone() {
  read_pstring(exit_info, p1 + long{user_offset::home_phone}, user_field_chars::phone,
               user_phone[0]);
  read_pstring(exit_info, p1 + long{user_offset::data_phone}, user_field_chars::phone,
               user_phone[1]);
  phone[0] = user_phone[0];
  phone[1] = user_phone[1];

  for (j = 0; j < 2; ++j) {
    if (text_of(phone[static_cast<std::size_t>(j)]).size() < 7) {
      good_phone[static_cast<std::size_t>(j)] = 0;
    } else {
      get_phone();
    }
  }
  for (std::size_t n = 0; n < 2; ++n) {
    u_good[n] = good_phone[n];
    if (u_good[n] != 1) continue;
    u_area[n] = area[n];
    u_pref[n] = pref[n];
    u_suff[n] = suff[n];
    ac_u[n] = area_code[n];
    u_prefix[n] = prefix[n];
    u_suffix[n] = suffix[n];
  }
}

}  // namespace rv
