// Phone splitting against a plain reading of the rule: the digits of the number, the last
// four, the three before them and, with ten or more digits, the three before those.
#include <string>

#include "support/fuzz_check.h"
#include "support/node_harness.h"

namespace {

int value(const std::string& digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::Door& door = rv::fuzz::node().door;
  std::string number(reinterpret_cast<const char*>(data), size);
  const std::size_t j = size > 0 && (data[0] & 1) ? 1 : 0;
  door.j = static_cast<int>(j);
  rv::set_text(door.phone[j], number);
  const std::string stored(rv::text_of(door.phone[j]));  // as the buffer holds it
  door.get_phone();

  std::string digits;
  for (char c : stored)
    if (c >= '0' && c <= '9' && digits.size() < 19) digits.push_back(c);
  FUZZ_CHECK(rv::text_of(door.phone[j]) == digits);
  if (digits.size() < 7) {
    FUZZ_CHECK(door.good_phone[j] == 0);
    return 0;
  }
  const std::size_t n = digits.size();
  FUZZ_CHECK(door.good_phone[j] == 1);
  FUZZ_CHECK(rv::text_of(door.suffix[j]) == digits.substr(n - 4));
  FUZZ_CHECK(rv::text_of(door.prefix[j]) == digits.substr(n - 7, 3));
  FUZZ_CHECK(door.suff[j] == value(digits.substr(n - 4)));
  FUZZ_CHECK(door.pref[j] == value(digits.substr(n - 7, 3)));
  if (n >= 10) {
    FUZZ_CHECK(rv::text_of(door.area_code[j]) == digits.substr(n - 10, 3));
    FUZZ_CHECK(door.area[j] == value(digits.substr(n - 10, 3)));
  } else {
    FUZZ_CHECK(rv::text_of(door.area_code[j]).empty());
    FUZZ_CHECK(door.area[j] == 0);
  }
  return 0;
}
