// The fields of RELLAVOX.CFG under the labels of rellset's form, for the command line: a
// --show line is LABEL=VALUE, and a --set argument of the same form changes that field with
// the form's own limits. The order is the form's: its fields with the PC Pursuit box's three
// after "Allow PC Pursuit?", where the box opens.
//
// Values as the form shows them: numbers in decimal, switches YES or NO (a stored value the
// form shows as ??? as its number), texts escaped (setting_text.h). The outdial password is
// hidden unless asked for. A value is taken only when the form could take it: a number of
// at most as many characters as its field takes (digits, a minus first), a switch YES or NO
// in any letter case, a text no longer than its field and without a byte the field editor
// cannot store (NUL, Backspace, LF, CR, ESC, DEL) or a space (the form ends a text at its
// first space). A value equal to the one --show prints for the field as it stands keeps the
// field untouched, as Enter keeps a value on the form, whatever it holds: so every line of
// --show given back to --set leaves the record byte for byte as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"

namespace rv {

enum class SettingKind : std::uint8_t { number, toggle, text };

struct Setting {
  std::string_view label;
  SettingKind kind;
  int taken;  // numbers: characters, a minus included; texts: bytes. 0 for switches.
  bool secret;
  std::int16_t& (*number)(DoorConfig&);  // numbers and switches
  std::span<char> (*text)(DoorConfig&);  // texts
};

// Every field, in the form's order.
std::span<const Setting> all_settings();

// The field of a label: letter case does not matter, spaces around it are ignored.
const Setting* find_setting(std::string_view label);

// What --show prints for the password when it is not shown (a non-empty one).
inline constexpr std::string_view kHiddenSecret = "(hidden; --show-secrets shows it)";

// The value as --show prints it.
std::string shown_value(const Setting& s, const DoorConfig& c, bool show_secrets);

// Sets the field from a --set value (already cut from its line and trimmed). Returns why
// the value is refused ("" when taken); a refused value changes nothing.
std::string set_value(const Setting& s, DoorConfig& c, std::string_view value);

// All --show lines, each ending in LF.
std::string show_settings(const DoorConfig& c, bool show_secrets);

// Applies LABEL=VALUE arguments in order (a later one for the same field wins). Returns one
// message per refused argument, each naming it and why; the record is changed only when
// every argument is taken.
std::vector<std::string> apply_settings(DoorConfig& c, std::span<const std::string> args);

}  // namespace rv
