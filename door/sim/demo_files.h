// The demo's node directory: a sample configuration and the BBS files of one caller.
#pragma once

#include <filesystem>

namespace rv::demo {

// Creates a fresh directory under the system's temporary directory and fills it.
std::filesystem::path make_node_dir(bool ansi_caller);

}  // namespace rv::demo
