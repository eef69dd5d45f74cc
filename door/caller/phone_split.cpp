// Phone splitting: a number as typed, reduced to its digits and split into its pieces.
#include "door/caller/phone_split.h"

namespace rv {

namespace {

// The most digits the door dials: 1, an area code and the seven digits.
constexpr std::size_t kMostDialedDigits = 11;

// Decimal value of a text of digits (at most four here, so it fits 16 bits).
std::int16_t digits_value(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return static_cast<std::int16_t>(v);
}

}  // namespace

Number split_number(std::string_view typed) {
  Number number;
  set_text(number.typed, typed);
  std::size_t n = 0;
  for (char c : text_of(number.typed))
    if (c >= '0' && c <= '9') number.digits[n++] = c;
  number.digits[n] = '\0';
  if (n < 7) return number;

  const std::string_view all(number.digits.data(), n);
  set_text(number.suffix, all.substr(n - 4, 4));
  set_text(number.prefix, all.substr(n - 7, 3));
  number.pref = digits_value(text_of(number.prefix));
  number.suff = digits_value(text_of(number.suffix));
  if (n >= 10) {
    set_text(number.area_code, all.substr(n - 10, 3));
    number.area = digits_value(text_of(number.area_code));
  }
  number.good = true;
  number.too_long = n > kMostDialedDigits || (n == kMostDialedDigits && all[0] != '1');
  return number;
}

}  // namespace rv
