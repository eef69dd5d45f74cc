// The door's configuration record: 652 bytes at fixed offsets, little-endian 16-bit numbers,
// NUL-terminated texts in fixed-width fields. Decoded and encoded field by field (no struct
// punning) so that every byte, including those behind a text's NUL, round-trips unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/file_ops.h"
#include "common/fixed_text.h"

namespace rv {

inline constexpr std::size_t kConfigSize = 652;
inline constexpr const char* kConfigFileName = "RELLAVOX.CFG";

struct DoorConfig {
  std::array<Text<10>, 4> val_flag{};  // flag masks for sets A to D
  std::int16_t val_sec = 0;
  std::int16_t dupe = 0;
  Text<80> init_string{};
  Text<80> dial_string{};
  Text<80> hang_string{};
  Text<80> special_string{};
  Text<80> ld_string{};
  Text<80> off_string{};
  std::int16_t port = 0;
  std::int16_t ld = 0;
  Text<80> log_file{};
  std::int16_t pcp = 0;
  Text<14> in_dial{};
  Text<14> pcp_account{};
  Text<14> pcp_pass{};

  bool operator==(const DoorConfig&) const = default;
};

// Field offsets inside the record.
namespace cfg_offset {
inline constexpr std::size_t val_flag = 0, val_sec = 40, dupe = 42, init_string = 44,
                             dial_string = 124, hang_string = 204, special_string = 284,
                             ld_string = 364, off_string = 444, port = 524, ld = 526,
                             log_file = 528, pcp = 608, in_dial = 610, pcp_account = 624,
                             pcp_pass = 638;
}

// Bytes beyond the input read as zero; bytes beyond 652 are ignored.
DoorConfig decode_config(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kConfigSize> encode_config(const DoorConfig& config);

// Reads up to 652 bytes of a file through `ops`. Returns false (errno and the reason set)
// when it cannot be opened or read, or is not a regular file.
bool read_config_file(const std::filesystem::path& path, DoorConfig& out, std::string* why,
                      FileOps& ops = system_file_ops());

}  // namespace rv
