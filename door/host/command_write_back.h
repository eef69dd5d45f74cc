// The sysop's own way back: the --on-validated command, run once the password is right,
// with the caller's values in its placeholders. Exit status 0 is an upgrade the BBS has;
// anything else is not.
#pragma once

#include <string>
#include <vector>

#include "door/host/command_runner.h"
#include "door/host/upgrade.h"

namespace rv {

inline constexpr std::int64_t kValidatedCommandLimitMs = 20000;

class CommandWriteBack final : public UpgradeWriteBack {
 public:
  CommandWriteBack(CommandRunner& runner, Clock& clock, std::vector<std::string> words)
      : runner_(runner), clock_(clock), words_(std::move(words)) {}
  std::string target() const override { return "the BBS"; }
  std::string write(const Upgrade& upgrade) override;
  // How the last write's command ended, for the history and the sysop's screen.
  const std::string& outcome() const { return outcome_; }

 private:
  CommandRunner& runner_;
  Clock& clock_;
  std::vector<std::string> words_;
  std::string outcome_;
};

}  // namespace rv
