// How rellset --show writes a field's bytes and rellset --set reads them back: plain ASCII
// with nothing invisible, so a line can be read, diffed and given back byte for byte. A
// backslash is \\, CR, LF, TAB and ESC are \r, \n, \t and \e, a space is \x20 and every
// other byte outside 33 to 126 is \xNN (two hex digits; code page 437 above 127).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rv {

std::string escape_setting(std::string_view raw);

// The bytes an escaped text stands for. Besides the escapes above it takes printable ASCII
// and spaces as themselves. nullopt (and why) for an unknown or cut escape, a control byte
// written bare, or a byte above 127 (it must be written \xNN, the code page being the PC's).
std::optional<std::string> unescape_setting(std::string_view text, std::string* why);

}  // namespace rv
