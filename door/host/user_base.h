// Which user base the duplicate check reads: USERS.BBS (158-byte records) in the node
// directory as always; Synchronet's data/user/user.tab, found through SBBSDATA when the
// node has no USERS.BBS; the file --user-base names (user.tab by its name, any other
// name in the USERS.BBS layout, or a folder holding either); or none at all with
// --user-base none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rv {

enum class UserBaseKind { users_bbs, user_tab, none };

struct UserBaseChoice {
  UserBaseKind kind = UserBaseKind::users_bbs;
  std::filesystem::path path;
};

// `option`: --user-base's value; `node_users_bbs`: the node's USERS.BBS as resolved (it
// may not be there); `synchronet_data`: SBBSDATA.
UserBaseChoice choose_user_base(const std::optional<std::string>& option,
                                const std::filesystem::path& node_dir,
                                const std::filesystem::path& node_users_bbs,
                                const std::optional<std::filesystem::path>& synchronet_data);

}  // namespace rv
