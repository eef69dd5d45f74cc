// Replaces a file as a whole or not at all: the bytes go to a temporary file in the same
// directory, are flushed to disk, and the temporary is renamed over the old file.
//
// The file is shared: the BBS often runs the door under another account than the sysop's
// editor, and nodes may share one file through a symbolic link. So a replaced file keeps its
// mode, owner and group (as far as this account may set them), and a symbolic link keeps
// naming the file it named: the link's target is replaced, not the link. A new file is
// created readable and writable by owner and group only (0660 less the umask), because
// the configuration holds a password.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/file_ops.h"

namespace rv {

struct ReplaceResult {
  // Empty on success, otherwise what failed and why.
  std::string error;
  // The new bytes are in place. True with an error only when the final flush of the
  // directory failed: the file is whole and new, but the rename may not survive a crash.
  bool replaced = false;
  bool ok() const { return error.empty(); }
};

// When the result is not replaced, the old file is exactly as it was and no temporary file
// is left behind.
ReplaceResult write_file_atomically(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes,
                                    FileOps& ops = system_file_ops());

}  // namespace rv
