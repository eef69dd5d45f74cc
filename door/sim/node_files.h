// A whole node directory as the door finds it: its configuration, the caller's drop file,
// the user file, the local exchange list and the outdial node list. One builder for the
// tests and the demo.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/config_record.h"
#include "door/sim/bbs_files.h"

namespace rv::sim {

struct NodeFiles {
  DoorConfig config;
  DropFile drop;
  std::vector<UserRecord> users;       // the caller's own record is added by write_to
  std::string local_list;              // LOCAL.LST
  std::optional<std::string> pcp_dat;  // PCP.DAT, when the node has one
  // A Synchronet node instead: this DOOR32.SYS in place of EXITINFO.BBS, and the user base
  // in data/user/user.tab in place of USERS.BBS.
  std::optional<std::string> door32_sys;
  std::optional<std::string> user_tab;

  void write_to(const std::filesystem::path& dir) const;
  // Each file's name and bytes, in the order write_to writes them.
  std::vector<std::pair<std::string, std::string>> files() const;

  // A Hayes-compatible modem (AT&FE0V1X4&C1&D2: factory settings, no echo, verbose results,
  // carrier detect follows the call, DTR drop hangs up; ATM0H1 off hook, ATH0, ATDT), callbacks in
  // the home area only, level 50 and flag A1 on validation, the log in rellavox.log; the caller Ada
  // Lovelace at 2400 bps, home number 217-555-1234 (local), data number 312-555-9876 (long
  // distance), level 10.
  static NodeFiles sample();
  // The sample on Synchronet with the caller on a telnet connection: DOOR32.SYS of comm
  // type 2 naming socket `handle`, the caller Ada (user 2, level 10) in user.tab with her
  // one number 217-555-1234, which Synchronet keeps for both.
  static NodeFiles telnet_sample(int handle = 7);
};

// A fresh directory under the system's temporary directory.
std::filesystem::path make_temp_dir(const char* stem);

}  // namespace rv::sim
