// What a configuration must hold before a run can do its job, named as rellset's form
// shows the fields: a COM port 1 to 4 and the four modem strings every callback sends. A
// new file (652 zero bytes) holds none of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"

namespace rv {

std::vector<std::string_view> settings_still_needed(const DoorConfig& config);

// "RELLAVOX.CFG still needs COM Port, Initialization String, ...: set them with rellset",
// or "" when nothing is missing.
std::string settings_still_needed_notice(const DoorConfig& config);

// The form's last row on a file rellset has just created, while something is still empty:
// "New file: needs COM Port, SEC Level, Init, Hangup, Dialing, Off Hook" on a blank record,
// shorter as the fields are filled in, and "" once none is missing. Beside what a run needs
// it names the security level, which is 0 (no upgrade) on a new file.
std::string new_file_notice(const DoorConfig& config);

}  // namespace rv
