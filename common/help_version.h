// --help and --version, alike in the three programs: --help prints the program's usage on
// standard output, --version prints the program's name and the project's version; both end
// the program with status 0 before it does anything else.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rv {

// Writes a program's usage text to the given stream (standard output for --help, standard
// error after a bad argument).
using UsagePrinter = std::function<void(std::FILE*)>;

// "NAME VERSION", the line --version prints.
std::string version_line(std::string_view program);

// When `arg` is --help or --version: prints what it asks for on `out` and gives the exit
// status. Nothing for any other argument, and nothing printed.
std::optional<int> help_or_version(std::string_view arg, std::string_view program,
                                   const UsagePrinter& usage, std::FILE* out = stdout);

}  // namespace rv
