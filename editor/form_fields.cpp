// The three kinds of form field: numbers, texts and YES/NO switches, each shown and edited
// through the field entry editor, and what switching PC Pursuit on or off does.
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "editor/form_layout.h"

namespace rv {

namespace form {

std::int16_t& number_of(DoorConfig& c, int number) {
  switch (number) {
    case 1:
      return c.port;
    case 2:
      return c.ld;
    case 3:
      return c.pcp;
    case 4:
      return c.val_sec;
    default:
      return c.dupe;
  }
}

std::span<char> text_of_field(DoorConfig& c, int number) {
  switch (number) {
    case 6:
      return c.log_file;
    case 7:
    case 8:
    case 9:
    case 10:
      return c.val_flag[static_cast<std::size_t>(number - 7)];
    case 11:
      return c.init_string;
    case 12:
      return c.hang_string;
    case 13:
      return c.dial_string;
    case 14:
      return c.ld_string;
    case 15:
      return c.special_string;
    default:
      return c.off_string;
  }
}

}  // namespace form

namespace {

// Switch texts; a stored value other than 0 and 1 (the editor writes only those) is shown
// as unknown rather than read past the table.
std::string_view yn(int value) {
  if (value == 0) return "NO ";
  if (value == 1) return "YES";
  return "???";
}

constexpr std::string_view kTwelveSpaces = "            ";

}  // namespace

void store_text(std::span<char> field, std::string_view text) {
  if (field.empty()) return;
  std::size_t n = std::min(text.size(), field.size() - 1);
  if (n) std::memmove(field.data(), text.data(), n);
  field[n] = '\0';
}

std::int16_t parse_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < 100000) value = value * 10 + (text[i] - '0');
  if (negative) value = -value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

// The record text (never beyond its field) into entry_text, over the spaces of clear_entry_text.
void Editor::load_text(std::span<const char> field) {
  std::string_view t = text_of(field);
  std::memcpy(entry_text.data(), t.data(), t.size());
  entry_text[t.size()] = '\0';
}

void Editor::show_number(int x, int y, int len, std::int16_t value) {
  pos_x = x, pos_y = y, line_length = entry_length = len;
  clear_entry_text(len);
  format_text(entry_text, "%d", value);
  recall_entry();
}

void Editor::show_text(int x, int y, int len, std::span<const char> field) {
  pos_x = x, pos_y = y, line_length = entry_length = len;
  clear_entry_text(len);
  load_text(field);
  recall_entry();
}

void Editor::show_switch(int value) {
  clear_entry_text(entry_length);
  set_text(entry_text, yn(value));
  recall_entry();
}

void Editor::edit_number(int x, int y, int len, std::int16_t& value) {
  changed = 0;
  show_number(x, y, len, value);
  edit_entry();
  // Only the first three characters typed count (the level field shows five cells).
  entry_text[3] = '\0';
  if (changed == 1) value = parse_decimal(text_of(entry_text));
}

void Editor::edit_text(int x, int y, int len, std::span<char> field) {
  changed = 0;
  show_text(x, y, len, field);
  edit_entry();
  if (changed == 1) {
    strip_entry_text();
    store_text(field, text_of(entry_text));
    recall_entry();
  }
}

void Editor::edit_switch(int y, std::int16_t& value) {
  pos_x = 25, pos_y = y, line_length = entry_length = 4;
  show_switch(value);
  key_type = 0;
  key_extended = false;
  key_roll = value;
  for (;;) {
    screen_.gotoxy(pos_x, pos_y);
    Key k = read_key();
    key_type = k.code;
    key_extended = k.is_extended();
    if (k.code == 0 || ended_by_char(kEnter) || ended_by_char(kEsc) || ended_by_scan(scan::PgUp) ||
        ended_by_scan(scan::F1) || ended_by_scan(scan::PgDn))
      break;
    key_roll = key_roll == 0 ? 1 : 0;
    show_switch(key_roll);
  }
  value = static_cast<std::int16_t>(key_roll);
}

// After the PC Pursuit switch: YES opens the pop-up; NO blanks the three PC Pursuit texts
// and, the first time PC Pursuit goes from on (as loaded) to off, writes the file at once.
void Editor::pcp_switched(std::int16_t value) {
  if (value == 1) {
    pcp_data();
    return;
  }
  store_text(config1.in_dial, kTwelveSpaces);
  store_text(config1.pcp_account, kTwelveSpaces);
  store_text(config1.pcp_pass, kTwelveSpaces);
  if (config.pcp == 1 && config1.pcp == 0) {
    ReplaceResult result = write_config();
    // Once the file holds the switched-off state, it is not written again from here.
    if (result.replaced) config.pcp = 0;
    if (result.ok())
      clear_notice();
    else
      show_write_failure(result);
  }
}

}  // namespace rv
