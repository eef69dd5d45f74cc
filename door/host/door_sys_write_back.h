// DOOR.SYS's way back, where Synchronet reads it after a door: line 15 (the level) and
// line 23 (the flag letters, only where it holds them) of the file the run read. The new
// file replaces the old atomically; every other byte, line end included, stays as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/file_ops.h"
#include "door/host/exitinfo_write_back.h"  // FileIdentity
#include "door/host/upgrade.h"

namespace rv {

class DoorSysWriteBack final : public UpgradeWriteBack {
 public:
  DoorSysWriteBack(FileOps& io, std::filesystem::path path, std::optional<FileIdentity> read)
      : io_(io), path_(std::move(path)), read_(read) {}
  std::string target() const override { return "DOOR.SYS"; }
  std::string write(const Upgrade& upgrade) override;

 private:
  FileOps& io_;
  std::filesystem::path path_;
  std::optional<FileIdentity> read_;
};

// The file's new bytes: lines 15 and 23 changed as above; nothing when the file has no
// line 15. Pure, for the write-back and its tests.
std::optional<std::vector<std::uint8_t>> door_sys_with_upgrade(std::span<const std::uint8_t> bytes,
                                                               std::uint16_t level,
                                                               std::uint32_t flags);

}  // namespace rv
