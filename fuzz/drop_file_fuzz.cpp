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
  rv::Door& reader = rv::fuzz::fresh_run();
  auto ended = rv::test::end_of([&] { reader.read_drop_file(); });
  FUZZ_CHECK(!ended);
  rv::DoorSetup upgraded = rv::test::RemoteCaller::remote_setup();
  upgraded.caller = reader.caller();
  rv::Caller& c = upgraded.caller;
  for (const auto& text : {rv::text_of(c.name), rv::text_of(c.city),
                           rv::text_of(c.numbers[0].typed), rv::text_of(c.numbers[1].typed)})
    FUZZ_CHECK(text.size() < 40);

  // New access, taken from the file's own bytes so every value occurs; written back by a
  // run of the caller so upgraded.
  for (std::size_t n = 0; n < 4; ++n)
    c.flags[n] = static_cast<std::uint8_t>(c.flags[n] ^ (size > n ? data[n] : 0x5A));
  c.level = static_cast<std::uint16_t>(c.level + 1 + (size > 5 ? data[5] : 0));
  rv::Door& door = rv::fuzz::fresh_run(upgraded);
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
      FUZZ_CHECK(static_cast<std::uint8_t>(after[361 + n]) == door.caller().flags[n]);
    FUZZ_CHECK(static_cast<std::uint8_t>(after[373]) == (door.caller().level & 0xFF));
    FUZZ_CHECK(static_cast<std::uint8_t>(after[374]) == (door.caller().level >> 8));
  }
  return 0;
}
