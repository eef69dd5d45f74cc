// The drop files of today's BBS hosts, for tests and fuzz seeds, built line by line from
// their public layouts (not from the door's readers): DOOR.SYS as Synchronet's writer
// lays it out (52 lines, or the first 31), DOOR32.SYS, DORINFO1.DEF and CHAIN.TXT.
#pragma once

#include <string>
#include <vector>

namespace rv::sim {

inline std::string joined_lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

struct DoorSys {
  std::string com = "COM1:";
  std::string speed = "38400";
  std::string node = "3";
  std::string name = "Ada Lovelace";
  std::string city = "London, UK";
  std::string home_phone = "415-555-1234";
  std::string data_phone = "555-9876";
  std::string password = "SECRETPW";
  std::string level = "20";
  std::string seconds_left = "3600";
  std::string minutes_left = "60";
  std::string graphics = "GR";
  std::string flags = "A C                       ";  // 26 characters: A and C set
  std::string user_number = "17";
  std::string alias = "Ada";
  int lines = 52;
  std::string line_end = "\r\n";
};

// Line n (from 1) of a DOOR.SYS as Synchronet writes it.
inline std::vector<std::string> door_sys_lines(const DoorSys& d) {
  std::vector<std::string> l = {d.com,
                                d.speed,
                                "8",
                                d.node,
                                "38400",
                                "Y",
                                "Y",
                                "Y",
                                "Y",
                                d.name,
                                d.city,
                                d.home_phone,
                                d.data_phone,
                                d.password,
                                d.level,
                                "42",
                                "12/20/26",
                                d.seconds_left,
                                d.minutes_left,
                                d.graphics,
                                "24",
                                "N",
                                d.flags,
                                "0",
                                "01/01/30",
                                d.user_number,
                                "Z",
                                "5",
                                "7",
                                "0",
                                "1024",
                                "01/01/80",
                                "/sbbs/node3/",
                                "/sbbs/data/",
                                "Sysop",
                                d.alias,
                                "00:00",
                                "Y",
                                "N",
                                "Y",
                                "7",
                                "0",
                                "12/20/26",
                                "20:00",
                                "19:00",
                                "999",
                                "0",
                                "100",
                                "200",
                                "None",
                                "0",
                                "12"};
  l.resize(static_cast<std::size_t>(d.lines));
  return l;
}

inline std::string door_sys(const DoorSys& d) {
  return joined_lines(door_sys_lines(d), d.line_end);
}

struct Door32Sys {
  std::string comm_type = "2";
  std::string handle = "5";
  std::string speed = "38400";
  std::string bbs = "Synchronet 3.20a";
  std::string user_number = "17";
  std::string real_name = "Ada Lovelace";
  std::string alias = "Ada";
  std::string level = "20";
  std::string minutes_left = "60";
  std::string emulation = "1";
  std::string node = "3";
  std::string line_end = "\r\n";
};

inline std::string door32_sys(const Door32Sys& d) {
  return joined_lines({d.comm_type, d.handle, d.speed, d.bbs, d.user_number, d.real_name, d.alias,
                       d.level, d.minutes_left, d.emulation, d.node},
                      d.line_end);
}

struct DorInfo {
  std::string com = "COM1";
  std::string speed = "38400 BAUD,N,8,1";
  std::string first_name = "ADA";
  std::string last_name = "LOVELACE";
  std::string city = "LONDON, UK";
  std::string graphics = "1";
  std::string level = "20";
  std::string minutes_left = "60";
  std::string line_end = "\r\n";
};

inline std::string dorinfo_def(const DorInfo& d) {
  return joined_lines({"THE BBS", "SYS", "OP", d.com, d.speed, "0", d.first_name, d.last_name,
                       d.city, d.graphics, d.level, d.minutes_left, "-1"},
                      d.line_end);
}

struct ChainTxt {
  std::string user_number = "17";
  std::string alias = "ADA";
  std::string real_name = "ADA LOVELACE";
  std::string level = "20";
  std::string ansi = "1";
  std::string remote = "1";
  std::string seconds_left = "3600";
  std::string speed = "38400";
  std::string line_end = "\n";
};

inline std::string chain_txt(const ChainTxt& c) {
  return joined_lines({c.user_number,
                       c.alias,
                       c.real_name,
                       "",
                       "36",
                       "F",
                       "0",
                       "12/20/26",
                       "80",
                       "24",
                       c.level,
                       "0",
                       "0",
                       c.ansi,
                       c.remote,
                       c.seconds_left,
                       "/wwiv/gfiles/",
                       "/wwiv/data/",
                       "node.log",
                       c.speed,
                       "1",
                       "The BBS",
                       "Sysop",
                       "0",
                       "0",
                       "0",
                       "0",
                       "0",
                       "0",
                       "8N1"},
                      c.line_end);
}

}  // namespace rv::sim
