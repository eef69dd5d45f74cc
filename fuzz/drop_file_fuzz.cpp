// The drop file (EXITINFO.BBS): any file, of any length, is read without harm, and the
// write-back of the flags and the level never makes it grow and changes nothing but bytes
// 361-364 and 373-374 (a file too short for both fields is left as it is).
#include <string>

#include "support/fuzz_check.h"
#include "support/node_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string before(reinterpret_cast<const char*>(data), size);
  rv::fuzz::write_node_file("EXITINFO.BBS", before);
  rv::Door& door = rv::fuzz::node().door;
  auto ended = rv::test::end_of([&] { door.read_drop_file(); });
  FUZZ_CHECK(!ended);
  for (const auto& text : {rv::text_of(door.name), rv::text_of(door.city),
                           rv::text_of(door.numbers[0].typed), rv::text_of(door.numbers[1].typed)})
    FUZZ_CHECK(text.size() < 40);

  // New access, taken from the file's own bytes so every value occurs.
  for (std::size_t n = 0; n < 4; ++n)
    door.flag_in[n] = static_cast<std::uint8_t>(door.flag_in[n] ^ (size > n ? data[n] : 0x5A));
  door.secure = static_cast<std::uint16_t>(door.secure + 1 + (size > 5 ? data[5] : 0));
  std::string why;
  const bool written = door.update_external(&why);

  const std::string after = rv::fuzz::read_node_file("EXITINFO.BBS");
  FUZZ_CHECK(after.size() == before.size());
  FUZZ_CHECK(written == (size >= 375));
  FUZZ_CHECK(written || !why.empty());
  for (std::size_t i = 0; i < size; ++i) {
    const bool writable = (i >= 361 && i <= 364) || i == 373 || i == 374;
    if (!written || !writable) FUZZ_CHECK(after[i] == before[i]);
  }
  if (written) {
    for (std::size_t n = 0; n < 4; ++n)
      FUZZ_CHECK(static_cast<std::uint8_t>(after[361 + n]) == door.flag_in[n]);
    FUZZ_CHECK(static_cast<std::uint8_t>(after[373]) == (door.secure & 0xFF));
    FUZZ_CHECK(static_cast<std::uint8_t>(after[374]) == (door.secure >> 8));
  }
  return 0;
}
