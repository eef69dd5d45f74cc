// The fixed-name files of a node directory (RELLAVOX.CFG, EXITINFO.BBS, USERS.BBS, ...)
// are found without regard to letter case, as they were on the PC's file system. Both
// programs resolve every fixed name here, so they always reach the same file, whatever
// spelling each of them asks for.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

struct NodeFile {
  // The entry used, or dir / name as asked for when there is none (a new file gets that).
  std::filesystem::path path;
  // Other entries with the same name in another letter case (ignored), at most a few.
  std::vector<std::string> ignored;
};

// Among several spellings, one preference whatever the spelling asked for: all capitals
// (the name the BBS and the door use), then all small letters, then the first in byte order.
NodeFile resolve_node_file(const std::filesystem::path& dir, std::string_view name);

// The path of resolve_node_file.
std::filesystem::path find_file(const std::filesystem::path& dir, std::string_view name);

// Something is there under this name: a file of any kind, or a link (one that points
// nowhere too).
bool is_there(const std::filesystem::path& path);

// One line for the screen when other spellings exist ("" otherwise), for example
// "RELLAVOX.CFG and rellavox.cfg are both here: using RELLAVOX.CFG".
std::string spelling_notice(const NodeFile& file);

}  // namespace rv
