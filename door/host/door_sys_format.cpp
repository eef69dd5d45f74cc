// DOOR.SYS, 31 lines (GAP) or 52: 1 "COMn:" (COM0: a caller at the BBS's console), 2 the
// speed, 4 the node, 10 the name, 11 the city, 12 and 13 the home and the data number,
// 14 the caller's BBS password (never read here), 15 the level, 19 the minutes left,
// 20 "GR" for ANSI, 23 the flag letters where Synchronet writes them, 26 the user number.
#include "door/host/door_sys_flags.h"
#include "door/host/formats.h"

namespace rv {

namespace {

constexpr unsigned long kMaxWord = 65535;
constexpr unsigned long kMaxSpeed = 100000000;

class DoorSysFormat final : public DropFileFormat {
 public:
  DropFileKind kind() const override { return DropFileKind::door_sys; }
  CallerRecord read(std::span<const std::uint8_t> bytes) const override {
    const TextLines lines(bytes);
    CallerRecord r;
    r.kind = kind();
    const std::optional<unsigned long> port = com_port_of(lines.trimmed(1));
    if (!port || *port != 0)
      r.speed = static_cast<std::uint32_t>(lines.number(2, kMaxSpeed).value_or(0));
    r.node = static_cast<int>(lines.number(4, kMaxWord).value_or(0));
    r.name = lines.trimmed(10);
    r.city = lines.trimmed(11);
    r.phones[0] = phone_of_line(lines.line(12));
    r.phones[1] = phone_of_line(lines.line(13));
    r.level = static_cast<std::uint16_t>(lines.number(15, kMaxWord).value_or(0));
    r.time_limit_minutes = static_cast<int>(lines.number(19, kMaxWord).value_or(0));
    const std::string graphics = lines.trimmed(20);
    r.ansi = graphics.rfind("GR", 0) == 0 || graphics == "RIP";
    if (const std::optional<std::uint32_t> flags = door_sys_flag_letters(lines.line(23))) {
      r.flags_known = true;
      for (std::size_t n = 0; n < 4; ++n) r.flags[n] = static_cast<std::uint8_t>(*flags >> (8 * n));
    }
    r.user_number = static_cast<std::uint32_t>(lines.number(26, kMaxSpeed).value_or(0));
    return r;
  }
};

}  // namespace

const DropFileFormat& door_sys_format() {
  static const DoorSysFormat format;
  return format;
}

}  // namespace rv
