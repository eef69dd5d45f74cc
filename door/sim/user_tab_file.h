// Synchronet's user.tab for tests and benchmarks, built field by field from its public
// layout (src/sbbs3/userdat.c, userfields.h): one line per user of 1000 bytes with its LF,
// every field ended by a TAB, the rest of the line TABs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace rv::sim {

struct UserTabUser {
  std::string alias, name, phone;
  unsigned misc = 0;  // bit 0 deleted, bit 6 inactive
  unsigned level = 10;
  std::string flags1;
};

inline std::string user_tab_line(unsigned number, const UserTabUser& u) {
  std::vector<std::string> f(67);  // the fields of userfields.h, USER_ID to USER_RESET
  f[0] = std::to_string(number);
  f[1] = u.alias;
  f[2] = u.name;
  f[9] = "Springfield, IL";  // location
  f[11] = u.phone;
  char misc[16];
  std::snprintf(misc, sizeof misc, "%x", u.misc);
  f[16] = misc;
  f[19] = "24";
  f[20] = "80";
  f[47] = "SECRET";  // the password, which the door never reads
  f[49] = std::to_string(u.level);
  f[50] = u.flags1;
  std::string line;
  for (const std::string& field : f) line += field + "\t";
  line.resize(999, '\t');
  return line + "\n";
}

inline std::string user_tab(const std::vector<UserTabUser>& users) {
  std::string out;
  for (std::size_t i = 0; i < users.size(); ++i)
    out += user_tab_line(static_cast<unsigned>(i + 1), users[i]);
  return out;
}

}  // namespace rv::sim
