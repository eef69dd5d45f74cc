// Reading a small node file whole through the file seam: opened without blocking (a FIFO
// put in its place never holds the run up), used only when it is a regular file, read up
// to a bound. The bytes go into a buffer the caller owns and wipes when done with them
// (a drop file may hold the caller's BBS password).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_ops.h"

namespace rv {

struct BoundedRead {
  bool ok = false;
  bool opened = false;     // the file was opened: a failure was then its reading
  int error_number = 0;    // errno of the failed step (error_text() words it)
  bool too_large = false;  // the file holds more than the bound; bytes has the first part
  struct stat st {};
};

// `flags`: O_RDONLY or O_RDWR (the EXITINFO.BBS a run writes back into).
BoundedRead read_bounded(FileOps& io, const std::filesystem::path& path, int flags,
                         std::size_t limit, std::vector<std::uint8_t>& bytes);

// Overwrites the bytes before they are freed.
void wipe(std::vector<std::uint8_t>& bytes);

}  // namespace rv
