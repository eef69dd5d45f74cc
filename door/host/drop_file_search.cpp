/*
 * Finds the drop file for a run, either by scanning a folder or by taking the path the option
 * named. search_folder() collects every name drop_file_kind_of() knows, sorts by rank and takes
 * the first; find_drop_file() decides which folder to scan, or checks a single named file without
 * scanning. In both cases resolve_node_file() turns the name into the actual path.
 */
#include "door/host/drop_file_search.h"

#include <algorithm>
#include <system_error>

#include "common/node_dir.h"
#include "door/host/drop_file_format.h"

namespace rv {

namespace {

namespace fs = std::filesystem;

// A node directory holds a few dozen entries; a folder with more is read no further than
// this many.
constexpr int kMostEntries = 10000;

struct Candidate {
  DropFileKind kind;
  int rank;  // DORINFO1.DEF before the other DORINFOn.DEF
  std::string name;
};

// Rank 4 is left free for the DORINFOn.DEF files other than DORINFO1.DEF, which search_folder()
// moves up by one from 3, still ahead of CHAIN.TXT at 5.
int kind_rank(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::exitinfo_bbs:
      return 0;
    case DropFileKind::door_sys:
      return 1;
    case DropFileKind::door32_sys:
      return 2;
    case DropFileKind::dorinfo_def:
      return 3;
    case DropFileKind::chain_txt:
      return 5;
  }
  return 9;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

DropFileSearch search_folder(const fs::path& dir) {
  DropFileSearch result;
  result.searched = dir;
  std::vector<Candidate> candidates;
  std::error_code ec;
  int seen = 0;
  // A folder that cannot be opened ends the loop at once and gives no candidates; an error midway
  // keeps those already collected. Entries of other names count towards the limit too.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end && seen < kMostEntries;
       it.increment(ec), ++seen) {
    const std::string name = it->path().filename().string();
    const std::optional<DropFileKind> kind = drop_file_kind_of(name);
    if (!kind) continue;
    int rank = kind_rank(*kind);
    // name[7] exists here, since only names of 12 characters are given this kind.
    if (*kind == DropFileKind::dorinfo_def && name[7] != '1') ++rank;
    // Stored in capitals so that "door.sys" and "DOOR.SYS" compare equal below and are not listed
    // as two different files.
    candidates.push_back({*kind, rank, upper(name)});
  }
  if (candidates.empty()) return result;
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
  });
  const Candidate& first = candidates.front();
  DropFileChoice choice;
  choice.kind = first.kind;
  // Several spellings of one name: the same preference as every other node file.
  choice.path = resolve_node_file(dir, first.name).path;
  for (const Candidate& c : candidates)
    if (c.name != first.name &&
        std::find(choice.others.begin(), choice.others.end(), c.name) == choice.others.end())
      choice.others.push_back(c.name);
  result.found = choice;
  return result;
}

}  // namespace

DropFileSearch find_drop_file(const fs::path& node_dir, const std::optional<fs::path>& named) {
  if (!named) return search_folder(node_dir);
  const fs::path path = named->is_absolute() ? *named : node_dir / *named;
  std::error_code ec;
  // With the error code, a path that does not exist is simply not a directory and goes on as a
  // file name; without it, some failures would throw.
  if (fs::is_directory(path, ec)) return search_folder(path);
  DropFileSearch result;
  result.searched = path.parent_path();
  const std::string name = path.filename().string();
  result.named_file = name;
  const std::optional<DropFileKind> kind = drop_file_kind_of(name);
  // The name is judged before the disk is asked, so an unknown name is refused whether or not the
  // file exists. A known name with no file behind it comes back with refused empty and only
  // named_file set.
  if (!kind) {
    result.refused =
        name + " is not a drop file the door reads (it reads " + drop_file_names_looked_for() + ")";
    return result;
  }
  // The name in any letter case, as door kits find it on a case-sensitive file system.
  const NodeFile file = resolve_node_file(path.parent_path(), name);
  if (!is_there(file.path)) return result;
  // The others stay empty because the folder is not scanned for a named file.
  result.found = DropFileChoice{file.path, *kind, {}};
  return result;
}

std::string drop_file_names_looked_for() {
  return "EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, DORINFO1.DEF, DORINFOn.DEF or CHAIN.TXT";
}

}  // namespace rv
