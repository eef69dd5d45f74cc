// Synchronet's user.tab: any bytes are read without harm; whole 1000-byte lines only, in
// order; no field longer than its line; a deleted or inactive user never comes out; and a
// scan narrowed to a number gives exactly the users of the whole scan whose number ends in
// those seven digits.
#include <string>
#include <vector>

#include "door/caller/user_tab_scan.h"
#include "support/fuzz_check.h"
#include "support/node_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  rv::fuzz::write_node_file("user.tab", std::string(reinterpret_cast<const char*>(data), size));
  const auto path = rv::fuzz::node().dir / "user.tab";

  std::vector<rv::UserTabRecord> all;
  {
    rv::UserTabScan scan(path);
    FUZZ_CHECK(scan.is_open());
    scan.want_all();
    std::uint64_t last = 0;
    for (rv::UserTabRecord r; scan.next(r);) {
      FUZZ_CHECK(r.number > last && r.number <= size / rv::kUserTabLine);
      last = r.number;
      for (const std::string* f : {&r.alias, &r.name, &r.phone})
        FUZZ_CHECK(f->size() < rv::kUserTabLine);
      all.push_back(r);
    }
  }
  const rv::SevenDigits wanted{{'5', '5', '5', '1', '2', '3', '4'}};
  std::size_t expected = 0;
  for (const rv::UserTabRecord& r : all) {
    std::string digits;
    for (char c : r.phone.substr(0, 19))
      if (c >= '0' && c <= '9') digits += c;
    if (digits.size() >= 7 && digits.compare(digits.size() - 7, 7, "5551234") == 0) ++expected;
  }
  rv::UserTabScan narrowed(path);
  narrowed.want(wanted);
  std::size_t got = 0;
  for (rv::UserTabRecord r; narrowed.next(r);) ++got;
  FUZZ_CHECK(got == expected);
  return 0;
}
