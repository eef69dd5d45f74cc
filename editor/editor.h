// The configuration editor rellset: one Editor object holds a run's state under the
// editor's own names (config, config1, entry_text, key_type, ...) with its routines as members.
//
// How it fits together:
//   start_up()      makes sure the file exists and loads the record (startup.cpp)
//   edit_session()  repeats the form until ESC or F1, shows the closing message and leaves
//                   a plain screen (startup.cpp)
//   edit_config()   the full-screen form and its field loop; F1 writes the file (form*.cpp)
//   pcp_data()      the PC Pursuit pop-up over the form (pcp_popup.cpp)
//   the field entry editor: clear_entry_text, recall_entry, edit_entry, black_hole,
//                   back_cursor, strip_entry_text (field_editor.cpp)
//
// Keys keep their kind: key_type holds the code of the key that ended an entry, and
// key_extended tells a scan code (F1 = 59) from a typed character (';' = 59), so a typed
// character never acts as a function key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/config_record.h"
#include "common/fixed_text.h"
#include "common/platform/clock.h"
#include "common/platform/keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"

namespace rv {

// Replaces a file as a whole (write_file_atomically).
using FileWriter =
    std::function<ReplaceResult(const std::filesystem::path&, std::span<const std::uint8_t>)>;

inline constexpr const char* kEditorConfigName = "rellavox.cfg";
inline constexpr int kEntryTextSize = 300;

class Editor {
 public:
  Editor(Screen& screen, Keyboard& keyboard, Clock& clock, StdOut& out, std::filesystem::path dir);

  // Whole program: start_up, then edit_session. Returns the exit status.
  int run();
  // Creates a missing file and loads both copies. False (with a message on standard
  // output) when the file can be neither read nor created.
  bool start_up();
  // The form until ESC or F1, the closing message, the plain screen.
  void edit_session();

  // Tests replace the file writer to see a failing disk.
  void set_file_writer(FileWriter writer) { writer_ = std::move(writer); }
  const std::filesystem::path& config_path() const { return cfg_path_; }

  // --- Field entry editor ---
  void clear_entry_text(int len);
  void recall_entry();
  void edit_entry();
  void black_hole(Key k);
  void back_cursor(bool blank);
  void strip_entry_text();

  // --- Form ---
  void edit_config();
  void recall_config();
  void screen();
  void set_window();

  // --- PC Pursuit pop-up ---
  void pcp_data();
  void edit_pcp();

  // The ending key, by kind.
  bool ended_by_scan(std::uint8_t scan_code) const { return key_extended && key_type == scan_code; }
  bool ended_by_char(std::uint8_t c) const { return !key_extended && key_type == c; }

  // Record: as loaded, and the working copy that the form edits and F1 writes.
  DoorConfig config{};
  DoorConfig config1{};

  // Field entry editor state.
  Text<kEntryTextSize> entry_text{};
  int pos_x = 1, pos_y = 1, line_length = 1, entry_length = 1, last_line = 1;
  int row = 0, col = 0, e_pos = 0;
  int key_type = 0;
  bool key_extended = false;
  bool entry_ended = false;  // a key ended the entry (F1, ESC, PgDn, ...)
  int changed = 0;
  char ch = 0;
  bool masked = false;  // draw every character of the field as '*'

  // Window and colours applied by screen() and set_window().
  int left = 1, top = 1, right = 80, bottom = 25, fground = 7, bground = 0;
  // Form state.
  int select = 1, last_select = 16, key_roll = 0;

 private:
  friend struct FormFields;

  // Field entry editor helpers (field_editor.cpp).
  void normalize_geometry();
  void place_cursor();
  void place_cursor_at(int index);
  void draw(char c);
  void type_character(char c);
  void line_end_rule(char c);

  // Form helpers (form.cpp, form_fields.cpp).
  void draw_frame();
  void run_fields();
  void edit_field(int number);
  void edit_number(int x, int y, int len, std::int16_t& value);
  void edit_text(int x, int y, int len, std::span<char> field);
  void edit_switch(int y, std::int16_t& value);
  void show_switch(int value);
  void pcp_switched(std::int16_t value);
  void load_text(std::span<const char> field);
  void show_number(int x, int y, int len, std::int16_t value);
  void show_text(int x, int y, int len, std::span<const char> field);

  // File (config_file.cpp).
  ReplaceResult write_config();
  bool save_config();
  void show_write_failure(const ReplaceResult& result);
  void show_notice(std::string_view text);
  void clear_notice();
  void show_new_file_needs();

  Key read_key() { return keyboard_.read_key(); }

  Screen& screen_;
  Keyboard& keyboard_;
  Clock& clock_;
  StdOut& out_;
  std::filesystem::path dir_;
  std::filesystem::path cfg_path_;
  FileWriter writer_;
  bool notice_shown_ = false;
  // Shown once on the form's last row: the file has other spellings, which are ignored.
  std::string spelling_notice_;
  bool created_ = false;      // this session made the file: the form says what a run needs
  bool needs_shown_ = false;  // the last row names what the new file still needs
  std::string shown_needs_;
};

// Copies text into a fixed record field, cut to leave its NUL inside the field; bytes
// behind the NUL keep what the field held.
void store_text(std::span<char> field, std::string_view text);

// Decimal value of a text: leading blanks, an optional sign, digits up to the first other
// character; no digits give 0.
std::int16_t parse_decimal(std::string_view text);

}  // namespace rv
