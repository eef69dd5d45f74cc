// Who the caller is, as a drop file tells it: one plain value, whatever the file's format.
// The run copies what it needs into its own fields; the write-backs use the rest (the user
// number, the node) to say whose upgrade they write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace rv {

enum class DropFileKind { exitinfo_bbs, door_sys, door32_sys, dorinfo_def, chain_txt };

struct ClockTime {
  int hour = 0;
  int minute = 0;
};

struct CallerRecord {
  DropFileKind kind = DropFileKind::exitinfo_bbs;
  std::string name;       // as the BBS knows the caller (its alias or real name, as it is set up)
  std::string real_name;  // when the file has a second name field (DOOR32.SYS, CHAIN.TXT)
  std::string city;
  // The home number, then the data number, as typed; empty when the file holds none.
  std::array<std::string, 2> phones;
  std::uint16_t level = 0;
  std::array<std::uint8_t, 4> flags{};  // A = bit 0 of the first byte ... Z = bit 1 of the fourth
  bool flags_known = false;             // the file holds the caller's flags
  bool ansi = false;
  // Line speed in bits per second; 0: the caller sits at the BBS's own console.
  std::uint32_t speed = 0;
  // With a login time, the time limit counts from it; without one (text drop files, which
  // say how many minutes are left), from the door's start.
  std::optional<ClockTime> login_time;
  int time_limit_minutes = 0;
  int node = 0;                   // 0: not in the file
  std::uint32_t user_number = 0;  // the caller's record in the BBS's user base; 0: not known
  int comm_type = -1;             // DOOR32.SYS: 0 local, 1 serial, 2 telnet; -1: not given
  long comm_handle = -1;          // DOOR32.SYS: the serial or socket handle
};

// "EXITINFO.BBS", "DOOR.SYS", ... (DORINFO1.DEF for every DORINFOn.DEF)
const char* drop_file_kind_name(DropFileKind kind);

}  // namespace rv
