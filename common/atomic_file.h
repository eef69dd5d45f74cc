// Replaces a file as a whole or not at all: the bytes go to a temporary file in the same
// directory, are flushed to disk, and the temporary is renamed over the old file. The new
// file is readable and writable by its owner only (the configuration holds a password).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace rv {

// Returns an empty string on success, otherwise what failed and why; the old file is then
// left exactly as it was.
std::string write_file_atomically(const std::filesystem::path& path,
                                  std::span<const std::uint8_t> bytes);

}  // namespace rv
