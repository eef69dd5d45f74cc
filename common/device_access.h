// Why this account may not open a device for reading and writing, and the usual fix: a
// serial port is mostly root:dialout with mode 0660, and an account outside that group (or
// added to it after its session began) is refused. Both the node check and the run's own
// message say the fix.
#pragma once

#include <sys/stat.h>

#include <string>

namespace rv {

struct DeviceAccess {
  unsigned mode = 0;             // the permission bits
  std::string owner;             // the owner's name (or number)
  std::string group;             // the group's name (or number)
  std::string user;              // this account's name
  bool is_owner = false;         // this account owns the device
  bool in_group = false;         // this process has the device's group
  bool listed_in_group = false;  // the group database lists the account in the group
};

// The facts for a device, as found for this process.
DeviceAccess device_access(const struct stat& st);

// "root:dialout, mode 0660"
std::string owner_and_mode(const DeviceAccess& a);

// What to do about a refused open, e.g. "bbs is not in the group dialout: add it with sudo
// adduser bbs dialout, then log in again so that the new group takes effect"; empty when
// the mode and groups explain nothing.
std::string device_access_fix(const DeviceAccess& a);

}  // namespace rv
