// What a run is given when it is built, beside its platform. A run of the program starts
// from the defaults and reads the rest from its node; tests of single routines give the
// caller, the verdicts and the rest here instead of running the stages that would find
// them, and stand-ins for the file calls, the command runner and the process table.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "common/config_record.h"
#include "common/file_ops.h"
#include "common/fixed_text.h"
#include "common/platform/clock.h"
#include "door/caller/caller.h"
#include "door/caller/user_scan.h"
#include "door/caller/verdicts.h"
#include "door/host/command_runner.h"
#include "door/terms/door_options.h"

namespace rv {

class ProcessTable;  // door/history/run_process.h

struct DoorSetup {
  DoorOptions options;
  // The file calls of every file the run reads or writes (the configuration, the drop file
  // and its write-back, the user file, the lists, the activity log and the callback
  // history).
  FileOps* files = &system_file_ops();
  // How the duplicate check's pass divides a large user base among threads; unset: the
  // default for its records' size.
  std::optional<UserScanLayout> user_scan_layout;
  // Runs the --on-validated command.
  CommandRunner* command_runner = &system_command_runner();
  // The node as the history's lines name it; empty: the node directory's name. A rehearsal
  // runs in a scratch directory and names the sysop's node here.
  std::string history_node;
  // The clock the history's lock is waited for on; null: the door's own. A run on the
  // simulated clock that shares its history with real processes waits on a real one.
  Clock* history_lock_clock = nullptr;
  // The processes a hold's run is looked up in; null: this machine's.
  ProcessTable* processes = nullptr;

  DoorConfig config{};   // until start-up reads the node's configuration file
  Caller caller;         // the drop file's caller, until read_drop_file reads one
  Verdicts verdicts;     // what the checks of the numbers found, until they run
  std::tm start_time{};  // when the run began, until start-up reads the clock
  Text<6> password{};    // the callback's password, until start-up makes one
  // A run built while the door calls back: a lost carrier does not end it by itself; and
  // once the caller's own call was dropped for it, the call up is the callback's.
  bool calling_back = false;
  bool callers_call_dropped = false;
  // A run built during an outdial call: when it connected (calendar seconds); 0: none.
  std::int64_t outdial_connected_at = 0;
};

}  // namespace rv
