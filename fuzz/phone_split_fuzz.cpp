// Phone splitting against a plain reading of the rule: the digits of the number, the last
// four, the three before them and, with ten or more digits, the three before those; more
// than ten digits, but for eleven beginning with 1, is a number the door will not dial.
#include <string>

#include "door/caller/phone_split.h"
#include "support/fuzz_check.h"

namespace {

int value(const std::string& digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string typed(reinterpret_cast<const char*>(data), size);
  const rv::Number number = rv::split_number(typed);
  const std::string stored(rv::text_of(number.typed));  // as the run keeps it
  FUZZ_CHECK(stored.size() <= 19 && typed.starts_with(stored));

  std::string digits;
  for (char c : stored)
    if (c >= '0' && c <= '9') digits.push_back(c);
  FUZZ_CHECK(rv::text_of(number.digits) == digits);
  if (digits.size() < 7) {
    FUZZ_CHECK(!number.good && !number.too_long && !number.callable());
    FUZZ_CHECK(rv::text_of(number.prefix).empty() && rv::text_of(number.suffix).empty());
    return 0;
  }
  const std::size_t n = digits.size();
  FUZZ_CHECK(number.good);
  // Dialable as written: ten digits at most, or eleven beginning with 1.
  const bool dialable = n <= 10 || (n == 11 && digits[0] == '1');
  FUZZ_CHECK(number.too_long == !dialable && number.callable() == dialable);
  FUZZ_CHECK(rv::text_of(number.suffix) == digits.substr(n - 4));
  FUZZ_CHECK(rv::text_of(number.prefix) == digits.substr(n - 7, 3));
  FUZZ_CHECK(number.suff == value(digits.substr(n - 4)));
  FUZZ_CHECK(number.pref == value(digits.substr(n - 7, 3)));
  if (n >= 10) {
    FUZZ_CHECK(rv::text_of(number.area_code) == digits.substr(n - 10, 3));
    FUZZ_CHECK(number.area == value(digits.substr(n - 10, 3)));
  } else {
    FUZZ_CHECK(rv::text_of(number.area_code).empty());
    FUZZ_CHECK(number.area == 0);
  }
  return 0;
}
