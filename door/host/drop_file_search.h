// Which drop file a run reads. Named on the command line (-D PATH: the file, or the folder
// that holds it, as door kits take it), or looked for in the node directory in this order,
// every name in any letter case:
//   EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, DORINFOn.DEF (n in name order),
//   CHAIN.TXT.
// The first one there is used; the others found are named so the sysop can tell a stale
// file from another door's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/host/caller_record.h"

namespace rv {

struct DropFileChoice {
  std::filesystem::path path;
  DropFileKind kind = DropFileKind::exitinfo_bbs;
  std::vector<std::string> others;  // other drop files in the same folder, by name
};

struct DropFileSearch {
  std::optional<DropFileChoice> found;
  // When nothing was found: the folder searched, and for a named file of a name the door
  // does not know, why it was not taken.
  std::filesystem::path searched;
  std::string named_file;  // the file name the option gave, when it named a file
  std::string refused;
};

// `named`: the option's path, relative to the node directory; nothing: the node directory.
DropFileSearch find_drop_file(const std::filesystem::path& node_dir,
                              const std::optional<std::filesystem::path>& named);

// "EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, DORINFOn.DEF or CHAIN.TXT"
std::string drop_file_names_looked_for();

}  // namespace rv
