// The upgrade a validation gives, as a value, and the one interface every way back to the
// BBS takes it through: the drop file's own bytes or lines (EXITINFO.BBS, DOOR.SYS),
// Synchronet's MODUSER.DAT, or a command the sysop names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace rv {

struct Upgrade {
  std::string name;                     // the caller as the drop file named them
  std::uint32_t user_number = 0;        // 0: not known
  int node = 0;                         // 0: not known
  std::uint16_t level = 0;              // the level after the upgrade
  std::array<std::uint8_t, 4> flags{};  // the flags after the upgrade
  // The flags the masks set and clear (A = bit 0 of the first byte ... Z = bit 1 of the
  // fourth), for a way back that adds and removes flags rather than replacing them.
  std::uint32_t flags_set = 0, flags_cleared = 0;
  std::string number;  // the number called back, as typed
};

class UpgradeWriteBack {
 public:
  virtual ~UpgradeWriteBack() = default;
  // What the log names ("EXITINFO.BBS", "DOOR.SYS", "MODUSER.DAT", "the BBS").
  virtual std::string target() const = 0;
  // Empty when the BBS will see the upgrade; otherwise what failed.
  virtual std::string write(const Upgrade& upgrade) = 0;
};

inline std::uint32_t flags_word(const std::array<std::uint8_t, 4>& f) {
  return std::uint32_t{f[0]} | std::uint32_t{f[1]} << 8 | std::uint32_t{f[2]} << 16 |
         std::uint32_t{f[3]} << 24;
}

}  // namespace rv
