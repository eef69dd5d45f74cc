// Text from outside (modem answers, network replies) made safe for a log that a sysop
// types out: every control byte (0 to 31 and 127) is shown as an escape, so it can neither
// start a line of its own nor drive the sysop's terminal. The form: \r \n \t \e for CR,
// LF, TAB and ESC, \xNN (two upper-case hex digits) for the others, and a backslash as \\.
// Every other byte is kept as it is.
#pragma once

#include <string>
#include <string_view>

namespace rv {

std::string visible_text(std::string_view raw);

// The same form for one field of a separated text file: the separator is written as a
// backslash and itself, and every byte from 127 on as \xNN too, so the line is plain ASCII.
std::string visible_field(std::string_view raw, char separator);

// Bytes as plain ASCII, for test output and the simulated world's journals: CR, LF and ESC
// as \r, \n and \e, a backslash as \\, every other byte outside 32 to 126 as \xNN.
std::string printable(std::string_view bytes);

}  // namespace rv
