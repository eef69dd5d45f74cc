// Text from outside (modem answers, network replies) made safe for a log that a sysop
// types out: every control byte (0 to 31 and 127) is shown as an escape, so it can neither
// start a line of its own nor drive the sysop's terminal. The form: \r \n \t \e for CR,
// LF, TAB and ESC, \xNN (two upper-case hex digits) for the others, and a backslash as \\.
// Every other byte is kept as it is.
#pragma once

#include <optional>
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

// How strictly unescape_visible() reads a text.
struct VisibleForm {
  // A byte that stands only escaped, as a backslash and itself (a field's separator); 0 for
  // none.
  char separator = 0;
  // Only what visible_field() writes, so that each text has one form: \xNN in upper-case
  // hex and only for a byte that has no shorter one. Otherwise any byte may be \xNN, in
  // either case.
  bool exact = false;
};

// The bytes an escaped text stands for: printable ASCII and spaces as themselves, and the
// escapes \\ \r \n \t \e \xNN (and the separator's). nullopt, and why, for an unknown or cut
// escape, a control byte or a byte from 127 on written bare, or a bare separator.
std::optional<std::string> unescape_visible(std::string_view text, VisibleForm form = {},
                                            std::string* why = nullptr);

}  // namespace rv
