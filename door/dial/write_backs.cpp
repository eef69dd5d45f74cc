// The upgrade goes back to the BBS where it reads it: the drop file's own bytes or lines
// (EXITINFO.BBS, DOOR.SYS), MODUSER.DAT beside a drop file the BBS does not read back (on
// Synchronet, or when the sysop asks for it), and the sysop's --on-validated command. All
// of them are tried; the upgrade counts as written only when every one of them worked.
#include <memory>
#include <vector>

#include "door/core/door.h"
#include "door/host/command_words.h"
#include "door/host/command_write_back.h"
#include "door/host/door_sys_write_back.h"
#include "door/host/exitinfo_write_back.h"
#include "door/host/moduser_dat_write_back.h"

namespace rv {

namespace {

// The flags the configuration's masks set and clear, as one word (set A is the low byte).
void mask_bits(const DoorConfig& config_, std::uint32_t& set, std::uint32_t& cleared) {
  set = cleared = 0;
  for (std::size_t s = 0; s < 4; ++s)
    for (unsigned bit = 0; bit < 8; ++bit) {
      const char mask = config_.val_flag[s][bit];
      const std::uint32_t value = std::uint32_t{1} << (8 * s + bit);
      if (mask == 'X' || mask == 'x') set |= value;
      if (mask == '-') cleared |= value;
    }
}

}  // namespace

Upgrade Door::upgrade_now() const {
  Upgrade u;
  u.name = std::string(text_of(caller_.name));
  if (caller_.drop) {
    u.user_number = caller_.drop->caller.user_number;
    u.node = caller_.drop->caller.node;
  }
  u.level = caller_.level;
  u.flags = caller_.flags;
  mask_bits(config_, u.flags_set, u.flags_cleared);
  u.number = std::string(
      text_of(caller_.numbers[static_cast<std::size_t>(verdicts_.chosen_number)].typed));
  return u;
}

WaysBack Door::ways_back() const {
  const DropFileKind kind = caller_.drop ? caller_.drop->choice.kind : DropFileKind::exitinfo_bbs;
  return ways_back_for(kind, options_);
}

WaysBack ways_back_for(DropFileKind kind, const DoorOptions& options_) {
  WaysBack w;
  w.drop_file = kind == DropFileKind::exitinfo_bbs || kind == DropFileKind::door_sys;
  w.moduser_dat = options_.moduser_dat || (options_.synchronet_host && !w.drop_file);
  w.command = options_.on_validated.has_value();
  return w;
}

bool Door::update_external(std::string* why) {
  std::vector<std::unique_ptr<UpgradeWriteBack>> writes;
  const WaysBack ways = ways_back();
  std::optional<FileIdentity> read;
  if (caller_.drop && caller_.drop->identity_known)
    read = FileIdentity{caller_.drop->device, caller_.drop->inode};
  const std::filesystem::path path =
      caller_.drop ? caller_.drop->choice.path : node_file("EXITINFO.BBS");
  if (ways.drop_file) {
    if (!caller_.drop || caller_.drop->choice.kind == DropFileKind::exitinfo_bbs)
      writes.push_back(std::make_unique<ExitInfoWriteBack>(*files_, path, read));
    else
      writes.push_back(std::make_unique<DoorSysWriteBack>(*files_, path, read));
  }
  if (ways.moduser_dat)
    writes.push_back(std::make_unique<ModUserDatWriteBack>(*files_, path.parent_path()));
  CommandWriteBack* command = nullptr;
  if (ways.command) {
    auto words = split_command_words(*options_.on_validated, nullptr);
    if (words) {
      auto w =
          std::make_unique<CommandWriteBack>(*command_runner_, platform_.clock, std::move(*words));
      command = w.get();
      writes.push_back(std::move(w));
    }
  }
  if (writes.empty()) {
    if (caller_.drop) upgrade_target_ = drop_file_kind_name(caller_.drop->choice.kind);
    if (why) *why = "the BBS does not read it back (give the door --on-validated or --moduser-dat)";
    return false;
  }

  const Upgrade upgrade = upgrade_now();
  std::string first_failure;
  for (const auto& w : writes) {
    const std::string failed = w->write(upgrade);
    if (!failed.empty() && first_failure.empty()) {
      first_failure = failed;
      upgrade_target_ = w->target();
    }
  }
  if (command) {
    // Its status goes to the sysop's screen, standard error and the run's history line.
    history_run_.upgrade_note = command->outcome();
    platform_.screen.put(command->outcome() + "\r\n");
    platform_.std_out.report("rellavox: " + command->outcome());
  }
  if (first_failure.empty()) return true;
  if (why) *why = first_failure;
  return false;
}

}  // namespace rv
