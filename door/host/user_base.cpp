/*
 * Picks the user base in order of precedence: the option, then the node's own file, then user.tab
 * under Synchronet's data folder. Only the kind and the path are returned, and a USERS.BBS path
 * may name a file that is not there.
 */
#include "door/host/user_base.h"

#include <system_error>

#include "common/node_dir.h"

namespace rv {

namespace {

namespace fs = std::filesystem;

bool is_user_tab_name(const fs::path& path) {
  std::string name = path.filename().string();
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name == "user.tab";
}

// Synchronet's data folder holds user/user.tab.
std::optional<fs::path> user_tab_in(const fs::path& data) {
  const fs::path user_dir = resolve_node_file(data, "user").path;
  const fs::path tab = resolve_node_file(user_dir, "user.tab").path;
  if (is_there(tab)) return tab;
  // The folder given may itself be the one holding user.tab, so it is looked for there second.
  const fs::path here = resolve_node_file(data, "user.tab").path;
  if (is_there(here)) return here;
  return std::nullopt;
}

}  // namespace

UserBaseChoice choose_user_base(const std::optional<std::string>& option, const fs::path& node_dir,
                                const fs::path& node_users_bbs,
                                const std::optional<fs::path>& synchronet_data) {
  if (option) {
    if (*option == "none") return {UserBaseKind::none, {}};
    const fs::path path = fs::path(*option).is_absolute() ? fs::path(*option) : node_dir / *option;
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // folder and is judged by its name below.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      if (const std::optional<fs::path> tab = user_tab_in(path))
        return {UserBaseKind::user_tab, *tab};
      return {UserBaseKind::users_bbs, resolve_node_file(path, "USERS.BBS").path};
    }
    return {is_user_tab_name(path) ? UserBaseKind::user_tab : UserBaseKind::users_bbs, path};
  }
  // Synchronet's base is only a fallback: a USERS.BBS in the node keeps it from being looked at.
  if (!is_there(node_users_bbs) && synchronet_data)
    if (const std::optional<fs::path> tab = user_tab_in(*synchronet_data))
      return {UserBaseKind::user_tab, *tab};
  return {UserBaseKind::users_bbs, node_users_bbs};
}

}  // namespace rv
