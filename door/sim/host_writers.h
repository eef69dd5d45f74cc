// The drop files ENiGMA½, MBSE and Maximus NG hand a door, line by line as each one's
// public writer lays them out (not from the door's readers): ENiGMA½'s core/dropfile.js,
// MBSE's mbsebbs/door.c (ExtDoor), Maximus NG's src/max/core/dropfile.c. Each value
// that writer takes from the caller is a field here; what it writes as a fixed text stays
// fixed.
#pragma once

#include <string>
#include <vector>

#include "door/sim/host_files.h"

namespace rv::sim {

// The caller as a host knows them.
struct HostCaller {
  std::string name = "Ada Lovelace";  // the name the host uses on its name line
  std::string alias = "ada";          // ENiGMA½'s user name, MBSE's handle
  std::string city = "Springfield, IL";
  std::string home_phone = "217-555-1234";
  std::string data_phone = "312-555-9876";
  std::string level = "10";
  std::string user_number = "17";
  std::string node = "1";
  std::string speed = "2400";
};

// ENiGMA½'s DOOR.SYS (getDoorSysBuffer): 52 lines ending in CR LF. The port, speeds,
// both telephone numbers ("123-456-7890"), the password ("NOPE"), the time left and
// line 23 (conferences "1,2,3,4,5,6,7") are fixed texts; the level is 10, 30 (users)
// or 100 (sysops).
inline std::string enigma_door_sys(const HostCaller& c) {
  return joined_lines({"COM1:",
                       "57600",
                       "8",
                       c.node,
                       "57600",
                       "Y",
                       "Y",
                       "Y",
                       "Y",
                       c.name,
                       c.city,
                       "123-456-7890",
                       "123-456-7890",
                       "NOPE",
                       c.level,
                       "42",
                       "12/22/26",
                       "15360",
                       "256",
                       "GR",
                       "25",
                       "N",
                       "1,2,3,4,5,6,7",
                       "1",
                       "01/01/99",
                       c.user_number,
                       "Z",
                       "0",
                       "0",
                       "0",
                       "999999",
                       "01/01/70",
                       "X:\\MAIN\\",
                       "X:\\GEN\\",
                       "sysop",
                       c.alias,
                       "00:05",
                       "Y",
                       "Y",
                       "Y",
                       "7",
                       "256",
                       "07/07/90",
                       "08:05",
                       "08:05",
                       "9999",
                       "0",
                       "0",
                       "0",
                       "None",
                       "0",
                       "0"},
                      "\r\n");
}

// MBSE's door.sys, door32.sys and dorinfo1.def, written to the user's home folder before
// each door. With the menu's "Write real COM port" on, the port is COM1 and the speed
// the line's; otherwise COM0 and 0. door.sys and door32.sys end with a Ctrl-Z after the
// last line's CR LF. Lines 23 and 24 of door.sys are always blank.
inline std::string mbse_door_sys(const HostCaller& c, bool real_port = true) {
  return joined_lines({real_port ? "COM1:" : "COM0:",
                       real_port ? c.speed : "0",
                       "8",
                       c.node,
                       c.speed,
                       "Y",
                       "N",
                       "Y",
                       "Y",
                       c.name,
                       c.city,
                       c.home_phone,
                       c.data_phone,
                       "SECRETPW",
                       c.level,
                       "42",
                       "12-20-26",
                       "3600",
                       "60",
                       "GR",
                       "24",
                       "N",
                       "",
                       "",
                       "01-01-30",
                       c.user_number,
                       "Zmodem",
                       "5",
                       "7",
                       "1024",
                       "1024",
                       "03-04-75",
                       "",
                       "",
                       "Sysop",
                       c.alias,
                       "none",
                       "Y",
                       "N",
                       "Y",
                       "7",
                       "0",
                       "12-20-26",
                       "20:00",
                       "19:00",
                       "32768",
                       "0",
                       "100",
                       "200",
                       "",
                       "0",
                       "3"},
                      "\r\n") +
         "\x1a";
}

inline std::string mbse_door32_sys(const HostCaller& c) {
  return joined_lines({"1", "1", c.speed, "MBSE BBS", c.user_number, c.name, c.alias, c.level, "60",
                       "1", c.node},
                      "\r\n") +
         "\x1a";
}

inline std::string mbse_dorinfo1_def(const HostCaller& c) {
  return joined_lines({"MBSE BBS", "SYS", "OP", "COM1", c.speed + " BAUD,N,8,1", "0", "ADA",
                       "LOVELACE", "SPRINGFIELD, IL", "1", c.level, "60"},
                      "\r\n");
}

// Maximus NG writes all four of these to the node's temporary folder (node01 for node 1)
// before each door, lines ending in LF, and empties the folder afterwards. It keeps one
// telephone number and writes it on both lines of Door.Sys; its port is the line's file
// descriptor (COM0 for a local caller). Its user number is the record's lastread_ptr.
inline std::string maximus_door_sys(const HostCaller& c) {
  return joined_lines({"COM5:",
                       c.speed,
                       "8",
                       c.node,
                       "N",
                       "Y",
                       "Y",
                       "Y",
                       "Y",
                       c.name,
                       c.city,
                       c.home_phone,
                       c.home_phone,
                       "SECRETPW",
                       c.level,
                       "42",
                       "01/01/90",
                       "3600",
                       "60",
                       "GR",
                       "24",
                       "N",
                       "1,2,3,4,5,6,7",
                       "1",
                       "01/01/99",
                       c.user_number,
                       "X",
                       "0",
                       "0",
                       "0",
                       "9999"},
                      "\n");
}

// door32.sys: the emulation as a word, ANSI or ASCII.
inline std::string maximus_door32_sys(const HostCaller& c) {
  return joined_lines({"2", "5", c.speed, "MaximusNG BBS", c.user_number, c.name, c.name, c.level,
                       "60", "ANSI", c.node},
                      "\n");
}

inline std::string maximus_dorinfo1_def(const HostCaller& c) {
  return joined_lines({"MaximusNG BBS", "Kevin", "Morgan", "COM5", c.speed + " BAUD,N,8,1", " 0",
                       "ADA", "LOVELACE", c.city, "1", c.level, "60", "-1"},
                      "\n");
}

// Chain.Txt in Maximus NG's own order, which is not WWIV's.
inline std::string maximus_chain_txt(const HostCaller& c) {
  return joined_lines(
      {c.user_number,   "Ada",  "Lovelace", "",  c.level, "60",  "1", c.node, "5", c.speed,
       "MaximusNG BBS", "Ada",  "Morgan",   "",  "00:00", "N",   "N", "Y",    "7", "42",
       "01/01/90",      "3600", "9999",     "0", "100",   "200", "8", "0",    "0"},
      "\n");
}

}  // namespace rv::sim
