// Finding a node directory's fixed-name files whatever their letter case, and the notice
// when a name has several spellings.
#include "common/node_dir.h"

#include <algorithm>
#include <system_error>

#include "common/fixed_text.h"

namespace rv {
namespace {

// Names kept for the notice; a directory may hold any number of spellings.
constexpr std::size_t kMaxIgnoredNames = 3;

int spelling_rank(std::string_view s) {
  bool upper = true, lower = true;
  for (char c : s) {
    if (c >= 'a' && c <= 'z') upper = false;
    if (c >= 'A' && c <= 'Z') lower = false;
  }
  return upper ? 0 : lower ? 1 : 2;
}

bool preferred(const std::string& a, const std::string& b) {
  int ra = spelling_rank(a), rb = spelling_rank(b);
  return ra != rb ? ra < rb : a < b;
}

}  // namespace

NodeFile resolve_node_file(const std::filesystem::path& dir, std::string_view name) {
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (equal_ignore_case(entry, name)) found.push_back(std::move(entry));
  }
  NodeFile file{dir / std::string(name), {}};
  if (found.empty()) return file;
  std::sort(found.begin(), found.end(), preferred);
  file.path = dir / found[0];
  for (std::size_t i = 1; i < found.size() && file.ignored.size() < kMaxIgnoredNames; ++i)
    file.ignored.push_back(found[i]);
  return file;
}

std::filesystem::path find_file(const std::filesystem::path& dir, std::string_view name) {
  return resolve_node_file(dir, name).path;
}

std::string spelling_notice(const NodeFile& file) {
  if (file.ignored.empty()) return {};
  std::string used = file.path.filename().string();
  std::string line = used;
  for (std::size_t i = 0; i < file.ignored.size(); ++i)
    line += (i + 1 == file.ignored.size() ? " and " : ", ") + file.ignored[i];
  return line + (file.ignored.size() > 1 ? " are all here" : " are both here") + ": using " + used;
}

bool is_there(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace rv
