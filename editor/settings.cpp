// The label table of RELLAVOX.CFG and the checks a --set value passes: those of the form's
// field editors (lengths, characters), and nothing the form does not check.
#include "editor/settings.h"

#include <algorithm>
#include <array>

#include "editor/editor.h"
#include "editor/form_layout.h"
#include "editor/setting_text.h"

namespace rv {

namespace {

// Only the first three characters typed into a number field count.
constexpr int number_taken(int field) {
  // The security level field takes 5 characters, so min(5, 3) gives 3; the COM port takes 2 and
  // stays at 2.
  return std::min(form::field(field).taken, 3);
}
constexpr int text_taken(int field) {
  // Uses the editing limit, not the drawn width: the log path is drawn 60 cells wide but takes 50
  // characters.
  return form::field(field).taken;
}

using N = std::int16_t&;
using T = std::span<char>;

// The order here is the order of the --show lines and of the label list in a refusal. Numbers and
// toggles fill the first accessor and texts the second, the other being nullptr, so code must look
// at the kind before calling either. The numbers given to number_taken and text_taken are the
// form's field numbers, counted from 1; a wrong one would silently apply another field's limit.
const std::array<Setting, 19> kSettings{{
    {"COM Port", SettingKind::number, number_taken(1), false,
     [](DoorConfig& c) -> N { return c.port; }, nullptr},
    {"Allow LD?", SettingKind::toggle, 0, false, [](DoorConfig& c) -> N { return c.ld; }, nullptr},
    {"Allow PC Pursuit?", SettingKind::toggle, 0, false, [](DoorConfig& c) -> N { return c.pcp; },
     nullptr},
    {"Local PC Pursuit INDIAL", SettingKind::text, form::kPcpTaken, false, nullptr,
     [](DoorConfig& c) -> T { return c.in_dial; }},
    {"PC Pursuit Account Number", SettingKind::text, form::kPcpTaken, false, nullptr,
     [](DoorConfig& c) -> T { return c.pcp_account; }},
    {"PC Pursuit Password", SettingKind::text, form::kPcpTaken, true, nullptr,
     [](DoorConfig& c) -> T { return c.pcp_pass; }},
    {"Validated SEC Level", SettingKind::number, number_taken(4), false,
     [](DoorConfig& c) -> N { return c.val_sec; }, nullptr},
    {"Allow DUPE Phone #?", SettingKind::toggle, 0, false,
     [](DoorConfig& c) -> N { return c.dupe; }, nullptr},
    {"Log", SettingKind::text, text_taken(6), false, nullptr,
     [](DoorConfig& c) -> T { return c.log_file; }},
    {"Flag A", SettingKind::text, text_taken(7), false, nullptr,
     [](DoorConfig& c) -> T { return c.val_flag[0]; }},
    {"Flag B", SettingKind::text, text_taken(8), false, nullptr,
     [](DoorConfig& c) -> T { return c.val_flag[1]; }},
    {"Flag C", SettingKind::text, text_taken(9), false, nullptr,
     [](DoorConfig& c) -> T { return c.val_flag[2]; }},
    {"Flag D", SettingKind::text, text_taken(10), false, nullptr,
     [](DoorConfig& c) -> T { return c.val_flag[3]; }},
    {"Initialization String", SettingKind::text, text_taken(11), false, nullptr,
     [](DoorConfig& c) -> T { return c.init_string; }},
    {"Hangup String", SettingKind::text, text_taken(12), false, nullptr,
     [](DoorConfig& c) -> T { return c.hang_string; }},
    {"Dialing Prefix", SettingKind::text, text_taken(13), false, nullptr,
     [](DoorConfig& c) -> T { return c.dial_string; }},
    {"Long Distance Prefix", SettingKind::text, text_taken(14), false, nullptr,
     [](DoorConfig& c) -> T { return c.ld_string; }},
    {"2400 Baud String", SettingKind::text, text_taken(15), false, nullptr,
     [](DoorConfig& c) -> T { return c.special_string; }},
    {"Off Hook String", SettingKind::text, text_taken(16), false, nullptr,
     [](DoorConfig& c) -> T { return c.off_string; }},
}};

// Cuts only spaces, not tabs, and returns a view into the caller's bytes, so it must not outlive
// them. A text of spaces alone becomes empty.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Bytes the field editor never stores: NUL ends the text, Backspace, Enter (CR, and LF from
// the terminal) and ESC are keys, DEL is the terminal's Backspace, and a space ends the text.
struct Unstorable {
  unsigned char byte;
  const char* name;
};
constexpr Unstorable kUnstorable[] = {
    {0, "NUL"},
    {8, "Backspace (\\x08)"},
    {'\n', "a line feed (\\n)"},
    {'\r', "a carriage return (\\r)"},
    {0x1B, "ESC (\\e)"},
    {0x7F, "DEL (\\x7F)"},
};

// Returns the name to put in the refusal, or nullptr when the byte can be stored. A space is not
// in the table because set_text_value refuses it with a message of its own.
const char* unstorable(unsigned char c) {
  for (const Unstorable& u : kUnstorable)
    if (u.byte == c) return u.name;
  return nullptr;
}

// Checks run from the most lenient to the strictest: the hidden-password marker, the escapes,
// equality with the stored text, then length and bytes. The field is written only after all have
// passed.
std::string set_text_value(const Setting& s, DoorConfig& c, std::string_view value) {
  const std::span<char> field = s.text(c);
  const std::string_view now = text_of(field);
  // The marker must be caught before unescaping, as its spaces would be refused further down. With
  // a password stored it means "leave it alone", which lets a --show listing be given back.
  if (s.secret && value == kHiddenSecret) {
    if (!now.empty()) return {};
    return "that is what --show prints for a hidden password, and this file holds none: give "
           "the password itself (rellset --show-secrets prints it)";
  }
  std::string why;
  const std::optional<std::string> bytes = unescape_setting(value, &why);
  if (!bytes) return why;
  // Comes before the limits on purpose: a stored text holding a space is printed with \x20 and
  // would fail below, yet giving it back must be accepted.
  if (*bytes == now) return {};
  // Counts decoded bytes, so \x41 is one character and not four.
  if (bytes->size() > static_cast<std::size_t>(s.taken))
    return std::to_string(bytes->size()) + " characters: the field takes at most " +
           std::to_string(s.taken);
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    const auto b = static_cast<unsigned char>((*bytes)[i]);
    // Positions count decoded bytes from 1: AT\x20Z is refused for a space at character 3.
    if (b == ' ')
      return "a space at character " + std::to_string(i + 1) +
             ": the form ends a text at its first space";
    if (const char* name = unstorable(b))
      return name + (" at character " + std::to_string(i + 1)) + ": the form cannot store it";
  }
  store_text(field, *bytes);
  return {};
}

std::string set_number_value(const Setting& s, DoorConfig& c, std::string_view value) {
  std::int16_t& field = s.number(c);
  // Keeps a stored number that breaks the limit: a COM port of 12345 is accepted back as 12345,
  // although the field takes two characters.
  if (value == std::to_string(field)) return {};
  // Skips a leading minus; the size test then refuses both an empty value and a lone "-", where no
  // digit follows.
  const std::size_t first_digit = !value.empty() && value[0] == '-' ? 1 : 0;
  const bool digits = value.size() > first_digit &&
                      std::all_of(value.begin() + static_cast<std::ptrdiff_t>(first_digit),
                                  value.end(), [](char d) { return d >= '0' && d <= '9'; });
  if (!digits) return "not a whole number";
  // The minus counts as a character: -10 fits the security level's three but is refused for the
  // COM port's two.
  if (value.size() > static_cast<std::size_t>(s.taken))
    return std::to_string(value.size()) + " characters: the field takes at most " +
           std::to_string(s.taken);
  // At most three characters get here, so the number lies between -99 and 999 and fits the 16-bit
  // field.
  field = parse_decimal(value);
  return {};
}

std::string set_toggle_value(const Setting& s, DoorConfig& c, std::string_view value) {
  std::int16_t& field = s.number(c);
  // A stored 7 is shown as "7" and is kept when given back; without this test it would be refused
  // as neither YES nor NO.
  if (equal_ignore_case(value, shown_value(s, c, false))) return {};
  if (equal_ignore_case(value, "YES")) {
    field = 1;
  } else if (equal_ignore_case(value, "NO")) {
    field = 0;
  } else {
    return "neither YES nor NO";
  }
  return {};
}

// A value as it was given, escapes and all; only bytes that could drive a terminal are
// written as \xNN.
std::string echoed(std::string_view given) {
  // An ESC byte, 0x1B, comes out as \x1B: the high half gives 1 and the low half 11, the digit B.
  // The unsigned copy keeps bytes above 127 from giving a negative index. A backslash passes
  // unchanged, so the message shows what was typed.
  std::string out;
  for (char ch : given) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      out.push_back(ch);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string label_list() {
  std::string list;
  for (const Setting& s : kSettings) {
    list += "\n  ";
    list += s.label;
  }
  return list;
}

}  // namespace

std::span<const Setting> all_settings() {
  return kSettings;
}

// The result points into the constant table and stays valid for the whole run; nullptr means no
// label matched.
const Setting* find_setting(std::string_view label) {
  label = trimmed(label);
  for (const Setting& s : kSettings)
    if (equal_ignore_case(s.label, label)) return &s;
  return nullptr;
}

std::string shown_value(const Setting& s, const DoorConfig& c, bool show_secrets) {
  // The accessors reach into a record they may change: they are given a copy.
  DoorConfig record = c;
  switch (s.kind) {
    case SettingKind::number:
      return std::to_string(s.number(record));
    case SettingKind::toggle: {
      const std::int16_t v = s.number(record);
      // Only 0 and 1 have words; another stored value appears as its number, which
      // set_toggle_value recognises as unchanged.
      return v == 0 ? "NO" : v == 1 ? "YES" : std::to_string(v);
    }
    case SettingKind::text:
      break;
  }
  const std::string_view raw = text_of(s.text(record));
  // An empty password is printed as empty even when hidden, because set_text_value refuses the
  // marker when nothing is stored.
  if (s.secret && !show_secrets && !raw.empty()) return std::string(kHiddenSecret);
  return escape_setting(raw);
}

std::string set_value(const Setting& s, DoorConfig& c, std::string_view value) {
  switch (s.kind) {
    case SettingKind::number:
      return set_number_value(s, c, value);
    case SettingKind::toggle:
      return set_toggle_value(s, c, value);
    case SettingKind::text:
      break;
  }
  return set_text_value(s, c, value);
}

std::string show_settings(const DoorConfig& c, bool show_secrets) {
  std::string out;
  for (const Setting& s : kSettings) {
    out += s.label;
    out += '=';
    out += shown_value(s, c, show_secrets);
    out += '\n';
  }
  return out;
}

// Works on a copy and goes through every argument even after a refusal, so the caller gets all the
// complaints at once.
std::vector<std::string> apply_settings(DoorConfig& c, std::span<const std::string> args) {
  std::vector<std::string> refused;
  DoorConfig work = c;
  for (const std::string& arg : args) {
    // The first equals sign splits the argument, so a value may hold more of them: "Log=a=b" sets
    // Log to "a=b".
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      refused.push_back(echoed(arg) + ": not LABEL=VALUE");
      continue;
    }
    const std::string_view label = std::string_view(arg).substr(0, eq);
    const std::string_view value = trimmed(std::string_view(arg).substr(eq + 1));
    const Setting* s = find_setting(label);
    if (!s) {
      // The value is left out: it may be a password given under a mistyped label.
      refused.push_back("no field is labelled \"" + echoed(trimmed(label)) +
                        "\"; the labels are:" + label_list());
      continue;
    }
    if (std::string why = set_value(*s, work, value); !why.empty())
      refused.push_back(std::string(s->label) + "=" +
                        (s->secret ? std::string("(not shown)") : echoed(value)) + ": " + why);
  }
  // One refusal drops the whole copy, including the settings that were accepted.
  if (refused.empty()) c = work;
  return refused;
}

}  // namespace rv
