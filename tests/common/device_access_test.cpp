// A serial port this account may not open: the usual fix named from the device's mode and
// group and the account's groups, now and in the group database.
#include "common/device_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rv {
namespace {

// Builds the same port and account for each case, varying the mode and the two memberships:
// in_group is what the running session has, listed what the group database says. Added but not
// logged in again is therefore false, true.
DeviceAccess dialout(unsigned mode, bool in_group, bool listed) {
  DeviceAccess a;
  a.mode = mode;
  a.owner = "root";
  a.group = "dialout";
  a.user = "bbs";
  a.in_group = in_group;
  a.listed_in_group = listed;
  return a;
}

TEST(DeviceAccess, TheFixFollowsTheModeAndTheGroups) {
  struct Case {
    const char* name;
    DeviceAccess access;
    std::string fix;
  };
  for (const Case& c : std::vector<Case>{
           {"outside the group", dialout(0660, false, false),
            "bbs is not in the group dialout: add it with sudo adduser bbs dialout, then log in "
            "again so that the new group takes effect"},
           {"added, not logged in again", dialout(0660, false, true),
            "bbs is in the group dialout, but this session began before it was added: log in "
            "again (or start the BBS again) so that the new group takes effect"},
           {"in the group, the group may not", dialout(0600, true, true),
            "the device's mode gives its group dialout no reading and writing: allow it (chmod "
            "g+rw, or a udev rule with MODE=\"0660\")"},
           {"read only for the group", dialout(0640, false, false), ""},
           {"the owner",
            [] {
              // Mode 0460 lets the group read and write but the owner only read. The system
              // applies the owner's bits alone to the owner, so joining the group would not help
              // and no fix is offered.
              DeviceAccess a = dialout(0460, false, false);
              a.is_owner = true;
              return a;
            }(),
            ""},
       }) {
    // An empty fix means no advice: with 0640, joining the group would still not allow writing.
    EXPECT_EQ(device_access_fix(c.access), c.fix) << c.name;
  }
  EXPECT_EQ(owner_and_mode(dialout(0660, false, false)), "root:dialout, mode 0660");
}

}  // namespace
}  // namespace rv
