// Who may read and write a device, and the usual fix when this account may not.
#include "common/device_access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace rv {

DeviceAccess device_access(const struct stat& st) {
  DeviceAccess a;
  a.mode = static_cast<unsigned>(st.st_mode & 07777);
  a.owner = std::to_string(st.st_uid);
  a.group = std::to_string(st.st_gid);
  if (const passwd* pw = ::getpwuid(st.st_uid)) a.owner = pw->pw_name;
  const uid_t me = ::geteuid();
  a.user = std::to_string(me);
  if (const passwd* pw = ::getpwuid(me)) a.user = pw->pw_name;
  a.is_owner = me == st.st_uid;
  a.in_group = ::getegid() == st.st_gid;
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
      a.in_group = a.in_group || groups[static_cast<std::size_t>(i)] == st.st_gid;
  }
  if (const struct group* gr = ::getgrgid(st.st_gid)) {
    a.group = gr->gr_name;
    for (char** m = gr->gr_mem; m && *m; ++m) a.listed_in_group = a.listed_in_group || a.user == *m;
  }
  return a;
}

std::string owner_and_mode(const DeviceAccess& a) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", a.mode);
  return a.owner + ":" + a.group + ", mode " + mode;
}

std::string device_access_fix(const DeviceAccess& a) {
  const bool group_may = (a.mode & 0060) == 0060;
  if (a.is_owner) return "";
  if (group_may && a.listed_in_group && !a.in_group)
    return a.user + " is in the group " + a.group +
           ", but this session began before it was added: log in again (or start the BBS "
           "again) so that the new group takes effect";
  if (group_may && !a.in_group)
    return a.user + " is not in the group " + a.group + ": add it with sudo adduser " + a.user +
           " " + a.group + ", then log in again so that the new group takes effect";
  if (a.in_group && !group_may)
    return "the device's mode gives its group " + a.group +
           " no reading and writing: allow it (chmod g+rw, or a udev rule with MODE=\"0660\")";
  return "";
}

}  // namespace rv
