// Writing the configuration file: the whole working copy replaces the file at once (a
// temporary file renamed over it), so a failed write leaves the old file whole. A failure
// is shown on the form's last row; the working copy stays as it is.
#include "editor/editor.h"
#include "editor/form_layout.h"

namespace rv {

ReplaceResult Editor::write_config() {
  auto bytes = encode_config(config1);
  return writer_(cfg_path_, bytes);
}

// A write whose last step failed has put the new file in place, but not safely on disk.
// A text too long for the row loses the middle of its path, never the reason at its end.
void Editor::show_write_failure(const ReplaceResult& result) {
  std::string text = (result.replaced ? "SAVED, NOT FLUSHED: " : "NOT SAVED: ") + result.error;
  const auto room = static_cast<std::size_t>(right - left);
  std::size_t reason = text.rfind(": ");
  if (text.size() > room && reason != std::string::npos && text.size() - reason + 3 < room) {
    std::string tail = text.substr(reason);
    text = text.substr(0, room - tail.size() - 3) + "..." + tail;
  }
  show_notice(text);
}

// F1: the log path ends at its first space, then the file is written.
bool Editor::save_config() {
  std::span<char> log = config1.log_file;
  clear_entry_text(kEntryTextSize);
  load_text(log);
  strip_entry_text();
  store_text(log, text_of(entry_text));
  ReplaceResult result = write_config();
  if (result.ok()) return true;
  show_write_failure(result);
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
  needs_shown_ = false;
}

void Editor::clear_notice() {
  if (!notice_shown_) return;
  show_notice("");
  notice_shown_ = false;
}

}  // namespace rv
