// EXITINFO.BBS's way back: the four flag bytes at 361 and the level word at 373, written
// in place into the file the run read and into nothing else.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "common/file_ops.h"
#include "door/host/upgrade.h"

namespace rv {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

class ExitInfoWriteBack final : public UpgradeWriteBack {
 public:
  // `read`: the file the run read (nothing: whatever file is there now).
  ExitInfoWriteBack(FileOps& io, std::filesystem::path path, std::optional<FileIdentity> read)
      : io_(io), path_(std::move(path)), read_(read) {}
  std::string target() const override { return "EXITINFO.BBS"; }
  std::string write(const Upgrade& upgrade) override;

 private:
  FileOps& io_;
  std::filesystem::path path_;
  std::optional<FileIdentity> read_;
};

}  // namespace rv
