// The fixed-name files of a node directory (RELLAVOX.CFG, EXITINFO.BBS, USERS.BBS, ...)
// are found without regard to letter case, as they were on the PC's file system.
#pragma once

#include <filesystem>
#include <string_view>

namespace rv {

// The existing entry of dir whose name equals name ignoring ASCII case (an exact match
// wins); dir / name when there is none, so that a new file gets the name as given.
std::filesystem::path find_file(const std::filesystem::path& dir, std::string_view name);

}  // namespace rv
