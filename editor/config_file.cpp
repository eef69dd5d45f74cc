// Writing the configuration file: the whole working copy replaces the file at once (a
// temporary file renamed over it), so a failed write leaves the old file whole. A failure
// is shown on the form's last row; the working copy stays as it is.
#include "editor/editor.h"
#include "editor/form_layout.h"

namespace rv {

std::string Editor::write_config() {
  auto bytes = encode_config(config1);
  return writer_(cfg_path_, bytes);
}

// F1: the log path ends at its first space, then the file is written.
bool Editor::save_config() {
  std::span<char> log = config1.log_file;
  clear_eline(kElineSize);
  load_text(log);
  strip_eline();
  store_text(log, text_of(eline));
  std::string why = write_config();
  if (why.empty()) return true;
  show_notice("NOT SAVED: " + why);
  return false;
}

// A one-line notice on the form area's free last row, light red on black; the colours of
// the field values are put back afterwards.
void Editor::show_notice(std::string_view text) {
  const int width = right - left + 1;
  screen_.textcolor(12);
  screen_.textbackground(0);
  screen_.gotoxy(1, form::kNoticeRow);
  std::string line(text.substr(0, static_cast<std::size_t>(width - 1)));
  line.resize(static_cast<std::size_t>(width - 1), ' ');
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  screen_.put(line);
  screen_.textcolor(fground);
  screen_.textbackground(bground);
  notice_shown_ = true;
}

void Editor::clear_notice() {
  if (!notice_shown_) return;
  show_notice("");
  notice_shown_ = false;
}

}  // namespace rv
