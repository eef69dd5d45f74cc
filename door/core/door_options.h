// The door's options on its command line: where the callback history is, and the limits
// on how often one number and one account are called back. The configuration record's
// layout is fixed, so these live here. A BBS may pass arguments of its own out of habit:
// anything that is not one of these is ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rv {

inline constexpr const char* kHistoryFileName = "RELLAVOX.HIS";
inline constexpr int kDefaultNumberLimit = 3;
inline constexpr int kDefaultAccountLimit = 3;
inline constexpr int kLimitWindowS = 24 * 60 * 60;

struct DoorOptions {
  // The history file; unset: RELLAVOX.HIS in the node directory (any letter case).
  std::optional<std::filesystem::path> history_file;
  // Calls placed in 24 hours to one number, and by one account; 0 turns a limit off.
  int number_limit = kDefaultNumberLimit;
  int account_limit = kDefaultAccountLimit;
  // The drop file, or the folder that holds it (-D PATH, --drop-file PATH); unset: looked
  // for in the node directory.
  std::optional<std::filesystem::path> drop_file;
  // How long the door tries for the history's lock before it counts as not available.
  int history_lock_wait_ms = 3000;
};

// The door's options among argv[1..]. `problems` gets one line (ending in LF) for each of
// these options whose value could not be used; the option then keeps its default.
DoorOptions parse_door_options(int argc, const char* const* argv, std::string* problems);

}  // namespace rv
