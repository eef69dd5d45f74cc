// MODUSER.DAT, the file Synchronet reads after a door whose drop file it does not read back
// (DOOR32.SYS, DORINFOn.DEF, CHAIN.TXT, ...), in the folder of the drop file, one value a
// line: 1 credits to add (0), 2 the level, 3 the transfer level (ignored by Synchronet,
// the level again), 4 the flag letters of the first set to add, 5 to 11 nothing, 12 the
// flag letters of the first set to remove. Synchronet takes a level only below 90 and
// deletes the file once read.
#pragma once

#include <filesystem>

#include "common/file_ops.h"
#include "door/host/upgrade.h"

namespace rv {

class ModUserDatWriteBack final : public UpgradeWriteBack {
 public:
  ModUserDatWriteBack(FileOps& io, std::filesystem::path folder)
      : io_(io), folder_(std::move(folder)) {}
  std::string target() const override { return "MODUSER.DAT"; }
  std::string write(const Upgrade& upgrade) override;

 private:
  FileOps& io_;
  std::filesystem::path folder_;
};

// The file's text for an upgrade.
std::string moduser_dat_text(const Upgrade& upgrade);

}  // namespace rv
