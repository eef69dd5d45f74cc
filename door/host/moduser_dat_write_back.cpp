/*
 * Builds the text of MODUSER.DAT from an upgrade and swaps it in as a whole file through the
 * atomic writer.
 */
#include "door/host/moduser_dat_write_back.h"

#include "common/atomic_file.h"
#include "common/node_dir.h"
#include "door/host/door_sys_flags.h"

namespace rv {

std::string moduser_dat_text(const Upgrade& upgrade) {
  const std::string level = std::to_string(upgrade.level);
  std::string text = "0\n" + level + "\n" + level + "\n" + flag_letters(upgrade.flags_set) + "\n";
  if (const std::string removed = flag_letters(upgrade.flags_cleared); !removed.empty()) {
    for (int line = 5; line <= 11; ++line) text += "\n";
    text += removed + "\n";
  }
  return text;
}

std::string ModUserDatWriteBack::write(const Upgrade& upgrade) {
  const std::string text = moduser_dat_text(upgrade);
  // An old MODUSER.DAT in another letter case is the one replaced, so no two are left.
  const std::filesystem::path path = resolve_node_file(folder_, "MODUSER.DAT").path;
  const ReplaceResult replaced = write_file_atomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), io_);
  return replaced.replaced ? std::string() : replaced.error;
}

}  // namespace rv
