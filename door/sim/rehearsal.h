// A rehearsal on a sysop's own node: the files the door would read there are copied into a
// scratch directory and the door runs there against the emulated modem world, with the
// caller of the copied drop file at home. The drop file is the one the door's own finder
// picks (EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, ... or the one -D names) and the user base the
// one its options name (USERS.BBS, a Synchronet user.tab), so any host's node rehearses.
// The sysop's files are only read: nothing there is written, created or locked. The copied
// configuration's log goes to a file in the scratch directory, so the lines the door would
// append can be shown without touching the real log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "door/host/caller_record.h"
#include "door/sim/scripted_caller.h"
#include "door/terms/door_options.h"
#include "sim/modem_world.h"
#include "sim/sim_line.h"

namespace rv::sim {

struct RehearsalOutcome {
  const char* name;
  const char* what;
};
// Every outcome, the default first.
const std::vector<RehearsalOutcome>& rehearsal_outcomes();

class Rehearsal {
 public:
  static constexpr const char* kLogName = "REHEARSAL.LOG";
  // The fixed-name node files the door opens beside the drop file and the user base,
  // copied when present (NODIAL.LST too: its absence means the built-in list, so a
  // rehearsal must see the same).
  static const std::vector<const char*>& node_file_names();

  // Copies the node files of `from` into `to` and sets the world up for the outcome, the
  // caller picking number `pick` (1 or 2). `options`: the door's options of the run
  // rehearsed (-D, --user-base, SBBSDATA, ...), which say which drop file and user base
  // are copied. Null, with the reason in why, when it cannot.
  static std::unique_ptr<Rehearsal> make(const std::filesystem::path& from,
                                         const std::filesystem::path& to, std::string_view outcome,
                                         int pick, VirtualClock& clock, std::string* why,
                                         const DoorOptions& options = {});

  // Puts the world on the door's line, with the caller on line through the BBS's modem;
  // or, for a rehearsal of two lines, on the dial line with the modem on hook (the caller
  // is on the other line then).
  void start(SimLine& line, bool caller_on_line = true);

  ModemWorld world;
  ScriptedCaller caller;
  std::optional<DoorConfig> config;  // as copied, when the node has one
  std::string log_file;              // the configuration's log path; empty: logging off
  // The door's options for the run on the copy: those given, with the drop file and the
  // user base pointing at their copies.
  DoorOptions run_options;
  // The drop file as copied (its name in `to`); empty: the node has none the door would read.
  std::string drop_file;
  DropFileKind drop_kind = DropFileKind::exitinfo_bbs;
  std::uint32_t baud = 2400;        // the caller's speed, as the door reads it
  std::string number;               // the caller's number picked, as the door reads it
  // The files copied, by their names in `to` (one from outside the node with its path).
  std::vector<std::string> copied;
  // The callback history as copied (empty: none), so that the lines the run appends can be
  // shown; the door counts its limits against the copy and writes only the copy.
  std::string history_before;
  // The rehearsed node as the real door's history lines name it, for the door's lines here.
  std::string node_name;

  // Rehearses with the history at `from` (the door's --history-file) instead of the node
  // directory's own: copied into `to` as RELLAVOX.HIS. False, with the reason, when it
  // cannot be copied.
  bool use_history(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::string* why);

 private:
  explicit Rehearsal(VirtualClock& clock) : world(clock) {}
};

// The time a rehearsal starts at: today, at the login time of the drop file the door would
// read in `node_dir` (EXITINFO.BBS has one), so the caller has their whole time limit; else
// now (a text drop file says how many minutes are left from the door's start).
std::int64_t rehearsal_start_time(const std::filesystem::path& node_dir,
                                  const DoorOptions& options = {});

}  // namespace rv::sim
