// DORINFO1.DEF (and DORINFOn.DEF for node n), 13 lines: 1 the BBS's name, 2 and 3 the
// sysop's first and last name, 4 "COMn" (COM0 a caller at the BBS's console), 5 the speed
// ("2400 BAUD,N,8,1"), 6 the network type, 7 and 8 the caller's first and last name, 9 the
// city, 10 the graphics (0 plain, 1 ANSI and up), 11 the level, 12 the minutes left,
// 13 the serial driver. No telephone number.
#include "door/host/formats.h"

namespace rv {

namespace {

constexpr unsigned long kMaxWord = 65535;
constexpr unsigned long kMaxSpeed = 100000000;

class DorInfoFormat final : public DropFileFormat {
 public:
  DropFileKind kind() const override { return DropFileKind::dorinfo_def; }
  CallerRecord read(std::span<const std::uint8_t> bytes) const override {
    const TextLines lines(bytes);
    CallerRecord r;
    r.kind = kind();
    const std::optional<unsigned long> port = com_port_of(lines.trimmed(4));
    if (!port || *port != 0)
      r.speed = static_cast<std::uint32_t>(lines.number(5, kMaxSpeed).value_or(0));
    r.name = lines.trimmed(7);
    if (const std::string last = lines.trimmed(8); !last.empty())
      r.name += (r.name.empty() ? "" : " ") + last;
    r.city = lines.trimmed(9);
    r.ansi = lines.number(10, 9).value_or(0) >= 1;
    r.level = static_cast<std::uint16_t>(lines.number(11, kMaxWord).value_or(0));
    r.time_limit_minutes = static_cast<int>(lines.number(12, kMaxWord).value_or(0));
    return r;
  }
};

}  // namespace

const DropFileFormat& dorinfo_format() {
  static const DorInfoFormat format;
  return format;
}

}  // namespace rv
