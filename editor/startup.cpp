// Start-up, load and the end of a run: the file is created when missing, loaded into both
// copies, the form runs until ESC or F1 (F2 draws it anew), and a closing message is shown
// in the form's inner window before the screen is left plain.
#include <system_error>

#include "common/atomic_file.h"
#include "common/node_dir.h"
#include "editor/editor.h"

namespace rv {

Editor::Editor(Screen& screen, Keyboard& keyboard, Clock& clock, StdOut& out,
               std::filesystem::path dir)
    : screen_(screen),
      keyboard_(keyboard),
      clock_(clock),
      out_(out),
      dir_(std::move(dir)),
      writer_([](const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
        return write_file_atomically(path, bytes);
      }) {}

int Editor::run() {
  if (!start_up()) return 1;
  edit_session();
  return 0;
}

bool Editor::start_up() {
  // The door looks for RELLAVOX.CFG, the editor for rellavox.cfg: both resolve to the same
  // file, and a second spelling is named on the form.
  NodeFile file = resolve_node_file(dir_, kEditorConfigName);
  cfg_path_ = file.path;
  spelling_notice_ = spelling_notice(file);
  std::error_code ec;
  auto status = std::filesystem::status(cfg_path_, ec);
  if (!std::filesystem::exists(status)) {
    out_.write(" RELLAVOX Configuration file not found, creating one....\n");
    auto blank = encode_config(config);
    ReplaceResult made = writer_(cfg_path_, blank);
    if (!made.ok()) out_.write("rellset: " + made.error + "\n");
    if (!made.replaced) return false;
    created_ = true;
    clock_.sleep_s(2);
  } else if (!std::filesystem::is_regular_file(status)) {
    out_.write("rellset: " + cfg_path_.string() + " is not a regular file\n");
    return false;
  }
  std::string why;
  if (!read_config_file(cfg_path_, config, &why)) {
    out_.write("rellset: cannot read " + cfg_path_.string() + ": " + why + "\n");
    return false;
  }
  config1 = config;
  return true;
}

void Editor::edit_session() {
  key_type = 0;
  key_extended = false;
  while (!ended_by_char(kEsc) && !ended_by_scan(scan::F1)) edit_config();

  // The window is still the form's inner area, in the colours of the field values.
  screen_.textcolor(fground);
  screen_.textbackground(bground);
  screen_.clrscr();
  if (ended_by_char(kEsc)) {
    screen_.gotoxy(23, 12);
    screen_.put("NEW DATA NOT SAVED... EXITING");
  } else {
    screen_.gotoxy(27, 12);
    screen_.put("NEW DATA SAVED... EXITING");
  }
  clock_.sleep_s(1);

  left = 1, right = 80, top = 1, bottom = 25;
  fground = 7, bground = 0;
  screen();
}

}  // namespace rv
