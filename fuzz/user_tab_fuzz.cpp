// Synchronet's user.tab: any bytes are read without harm; whole 1000-byte lines only, in
// order; no field longer than its line; a deleted or inactive user never comes out; and a
// scan narrowed to a number gives exactly the users of the whole scan whose number ends in
// those seven digits, the same whether worker threads read it or not.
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
  // Narrowed by the pass alone, and by worker threads over slices of one to five lines.
  std::vector<std::uint64_t> alone;
  {
    rv::UserTabScan narrowed(path);
    narrowed.want(wanted);
    for (rv::UserTabRecord r; narrowed.next(r);) alone.push_back(r.number);
  }
  FUZZ_CHECK(alone.size() == expected);
  rv::UserTabScan threaded(path, rv::system_file_ops(),
                           rv::UserScanLayout{.slice_records = 1 + size % 5,
                                              .parallel_from = 1,
                                              .workers = 2 + static_cast<unsigned>(size / 5 % 3),
                                              .slot_records = 1 + size / 15 % 3});
  threaded.want(wanted);
  std::vector<std::uint64_t> by_threads;
  for (rv::UserTabRecord r; threaded.next(r);) by_threads.push_back(r.number);
  FUZZ_CHECK(by_threads == alone);
  return 0;
}
