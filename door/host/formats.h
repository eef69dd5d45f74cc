// The readers behind DropFileFormat, one source file each; drop_file_format() picks one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/host/drop_file_format.h"
#include "door/host/text_lines.h"

namespace rv {

const DropFileFormat& exitinfo_format();
const DropFileFormat& door_sys_format();
const DropFileFormat& door32_sys_format();
const DropFileFormat& dorinfo_format();
const DropFileFormat& chain_txt_format();

// A telephone line of a text drop file: the number as typed, or empty when the line holds
// no digit (WWIV puts the real name on DOOR.SYS line 13) or the fixed text ENiGMA writes
// in place of a number it does not have.
std::string phone_of_line(std::string_view text);

// The port of a "COMn:" or "COMn" line; nothing when the line is not one.
std::optional<unsigned long> com_port_of(std::string_view text);

}  // namespace rv
