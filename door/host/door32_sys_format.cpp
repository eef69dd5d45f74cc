// DOOR32.SYS, 11 lines: 1 comm type (0 local, 1 serial, 2 telnet), 2 its handle, 3 the
// speed, 4 the BBS's name, 5 the user's record number, 6 the real name, 7 the alias,
// 8 the level, 9 the minutes left, 10 the emulation (0 ASCII, 1 ANSI; Avatar, RIP and
// higher fall back to ANSI; the word ANSI too), 11 the node. No telephone number.
#include "common/fixed_text.h"
#include "door/host/formats.h"

namespace rv {

namespace {

constexpr unsigned long kMaxWord = 65535;
constexpr unsigned long kMaxLong = 2000000000;

class Door32SysFormat final : public DropFileFormat {
 public:
  DropFileKind kind() const override { return DropFileKind::door32_sys; }
  CallerRecord read(std::span<const std::uint8_t> bytes) const override {
    const TextLines lines(bytes);
    CallerRecord r;
    r.kind = kind();
    if (const auto type = lines.number(1, 9)) r.comm_type = static_cast<int>(*type);
    if (const auto handle = lines.number(2, kMaxLong)) r.comm_handle = static_cast<long>(*handle);
    if (r.comm_type != 0)
      r.speed = static_cast<std::uint32_t>(lines.number(3, kMaxLong).value_or(0));
    r.user_number = static_cast<std::uint32_t>(lines.number(5, kMaxLong).value_or(0));
    r.real_name = lines.trimmed(6);
    r.name = lines.trimmed(7);
    if (r.name.empty()) r.name = r.real_name;
    r.level = static_cast<std::uint16_t>(lines.number(8, kMaxWord).value_or(0));
    r.time_limit_minutes = static_cast<int>(lines.number(9, kMaxWord).value_or(0));
    // Some hosts (Maximus NG) write the emulation as a word.
    r.ansi = lines.number(10, 9).value_or(0) >= 1 || equal_ignore_case(lines.trimmed(10), "ANSI");
    r.node = static_cast<int>(lines.number(11, kMaxWord).value_or(0));
    return r;
  }
};

}  // namespace

const DropFileFormat& door32_sys_format() {
  static const Door32SysFormat format;
  return format;
}

}  // namespace rv
