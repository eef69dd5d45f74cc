// The configuration record: any bytes decode, and encoding the result gives back the first
// 652 bytes unchanged (missing bytes as zero), so an editor save never alters what it did
// not edit; decoding that again gives the same record.
#include <algorithm>
#include <array>
#include <cstdint>

#include "common/config_record.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::DoorConfig config = rv::decode_config({data, size});
  std::array<std::uint8_t, rv::kConfigSize> expected{};
  std::copy_n(data, std::min(size, rv::kConfigSize), expected.begin());
  const auto encoded = rv::encode_config(config);
  FUZZ_CHECK(encoded == expected);
  FUZZ_CHECK(rv::decode_config(encoded) == config);
  return 0;
}
