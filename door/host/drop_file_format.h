// The drop files a BBS leaves for a door, each behind the same small interface: the bytes
// of the file in, the caller out. A reader never fails: a field the file does not hold
// reads as zero or empty, and every text is bounded by the file's own (bounded) size.
// Text files may end their lines in CR LF or LF alone (Synchronet writes LF alone for a
// native program); a last line without its end counts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "door/host/caller_record.h"

namespace rv {

class DropFileFormat {
 public:
  virtual ~DropFileFormat() = default;
  virtual DropFileKind kind() const = 0;
  virtual CallerRecord read(std::span<const std::uint8_t> bytes) const = 0;
};

const DropFileFormat& drop_file_format(DropFileKind kind);

// Which format a file of this name holds (any letter case): EXITINFO.BBS, DOOR.SYS,
// DOOR32.SYS, DORINFOn.DEF (n one letter or digit), CHAIN.TXT. Nothing for other names.
std::optional<DropFileKind> drop_file_kind_of(std::string_view file_name);

}  // namespace rv
