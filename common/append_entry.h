// Appends one entry (a line, its line end included) to a file that several programs and
// nodes share: the activity log, the callback history.
//
// The entry goes out in one write on a file opened for appending, under a short fcntl
// write lock, so entries of several nodes never interleave. An entry is in the file whole
// or not at all: a write that takes only part of it (a nearly full disk) is undone by
// cutting the file back to where it ended before. Should even that fail, the partial
// entry is never glued to the next one: an entry that would follow a file not ending in a
// line end starts with a line end of its own.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/file_ops.h"

namespace rv {

struct AppendResult {
  int error = 0;      // errno of the failure; 0 when the entry is in the file
  bool torn = false;  // a failed write left part of the entry behind (it could not be cut)
  bool ok() const { return error == 0; }
};

// What the file may be: a regular file only (the callback history), or any file (the
// activity log, which a sysop may point at a device). Neither the open nor the write ever
// blocks on a FIFO or a device: the entry is then not written, and the error says why.
enum class AppendTo { any_file, regular_file };

// `line_end` is how the file ends its lines ("\r\n" for DOS text). The lock is waited
// for on `clock`. A missing file is created with `new_file_mode` less the umask.
AppendResult append_entry(const std::filesystem::path& path, std::string_view entry,
                          std::string_view line_end, FileOps& ops, Clock& clock,
                          mode_t new_file_mode = 0666, AppendTo to = AppendTo::any_file);

}  // namespace rv
