// CHAIN.TXT (WWIV): 1 the user number, 2 the alias, 3 the real name, 11 the level, 14 ANSI
// (1 or 0), 15 remote (1) or at the BBS's console (0), 16 the seconds left, 20 the speed
// ("KB" at the console), 21 the COM port. No telephone number.
#include "door/host/formats.h"

namespace rv {

namespace {

constexpr unsigned long kMaxWord = 65535;
constexpr unsigned long kMaxLong = 2000000000;

class ChainTxtFormat final : public DropFileFormat {
 public:
  DropFileKind kind() const override { return DropFileKind::chain_txt; }
  CallerRecord read(std::span<const std::uint8_t> bytes) const override {
    const TextLines lines(bytes);
    CallerRecord r;
    r.kind = kind();
    r.user_number = static_cast<std::uint32_t>(lines.number(1, kMaxLong).value_or(0));
    r.name = lines.trimmed(2);
    r.real_name = lines.trimmed(3);
    if (r.name.empty()) r.name = r.real_name;
    r.level = static_cast<std::uint16_t>(lines.number(11, kMaxWord).value_or(0));
    r.ansi = lines.number(14, 9).value_or(0) != 0;
    const bool remote = lines.number(15, 9).value_or(1) != 0;
    r.time_limit_minutes = static_cast<int>(
        std::min<unsigned long>(lines.number(16, kMaxLong).value_or(0) / 60, kMaxWord));
    if (remote && lines.trimmed(20) != "KB")
      r.speed = static_cast<std::uint32_t>(lines.number(20, kMaxLong).value_or(0));
    return r;
  }
};

}  // namespace

const DropFileFormat& chain_txt_format() {
  static const ChainTxtFormat format;
  return format;
}

}  // namespace rv
