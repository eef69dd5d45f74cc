// rellset --show and rellset --set: a node's configuration read and changed without the
// form, for scripts (one loop over every node) and for comparing nodes (a diff of two
// --show outputs). Both find the file as the form does; --set writes it as the form's F1
// does (the whole record replaced at once, mode, owner and links kept; a new file 0660
// less the umask) and writes nothing unless every setting is taken.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "common/platform/std_out.h"
#include "editor/editor.h"

namespace rv {

// Prints every field as a LABEL=VALUE line on standard output. Returns the exit status: 0,
// or 1 (with the reason on standard error) when there is no file or it cannot be read.
int show_config(const std::filesystem::path& dir, bool show_secrets, StdOut& out);

// Applies LABEL=VALUE settings and writes the file, creating a missing one. Returns 0, or 1
// when a setting is refused (each refusal named on standard error, nothing written) or the
// file cannot be read or written.
int set_config(const std::filesystem::path& dir, std::span<const std::string> settings, StdOut& out,
               const FileWriter& writer);

}  // namespace rv
