// The configuration form: the frame, the labels and values, and the loop over the sixteen
// fields. Every edit goes straight into config1; F1 writes it, ESC leaves without writing,
// F2 returns so that the form is drawn anew.
#include "common/config_needs.h"
#include "editor/editor.h"
#include "editor/form_layout.h"

namespace rv {

void Editor::screen() {
  set_window();
  screen_.clrscr();
}

void Editor::set_window() {
  screen_.window(left, top, right, bottom);
  screen_.textcolor(fground);
  screen_.textbackground(bground);
}

void Editor::draw_frame() {
  left = 1, top = 1, right = 80, bottom = 25;
  fground = 14, bground = 1;
  screen();
  for (const auto& t : form::kFrameTexts) {
    screen_.gotoxy(t.x, t.y);
    screen_.put(t.text);
  }
}

void Editor::recall_config() {
  for (const auto& l : form::kLabels) {
    screen_.gotoxy(l.x, l.y);
    screen_.put(l.text);
  }
  fground = 14;
  bground = 6;
  for (int n = 1; n <= form::kFieldCount; ++n) {
    const form::Field& f = form::field(n);
    switch (f.kind) {
      case form::Kind::number:
        show_number(f.x, f.y, f.shown, form::number_of(config1, n));
        break;
      case form::Kind::toggle:
        pos_x = f.x, pos_y = f.y, line_length = entry_length = f.shown;
        show_switch(form::number_of(config1, n));
        break;
      case form::Kind::text:
        show_text(f.x, f.y, f.shown, form::text_of_field(config1, n));
        break;
    }
  }
}

void Editor::edit_config() {
  last_select = form::kFieldCount;
  key_type = 0;
  key_extended = false;
  notice_shown_ = false;
  draw_frame();
  left = 5, top = 2, right = 75, bottom = 24;
  fground = 15, bground = 0;
  screen();
  recall_config();
  if (!spelling_notice_.empty()) {
    show_notice(spelling_notice_);
    spelling_notice_.clear();
  } else {
    needs_shown_ = false;
    show_new_file_needs();
  }
  select = 1;
  for (;;) {
    run_fields();
    if (!ended_by_scan(scan::F1)) return;
    if (save_config()) return;
    // Not saved: the reason is on the screen; the operator may try F1 again or leave with
    // ESC. Editing goes on at the field where F1 was pressed.
    key_type = 0;
    key_extended = false;
  }
}

void Editor::run_fields() {
  while (!ended_by_char(kEsc) && !ended_by_scan(scan::F1) && !ended_by_scan(scan::F2)) {
    if (ended_by_scan(scan::PgUp)) {
      select -= 2;
      if (select < 1) select = last_select;
    }
    if (select > last_select) select = 1;
    edit_field(select);
    show_new_file_needs();
    if (!ended_by_char(kEsc) && !ended_by_scan(scan::F1)) ++select;
  }
}

// On a file this session made, the last row names what is still empty, whenever the form
// is drawn and after every field, and is cleared once nothing is missing. Another notice
// on the row (a failed save) stays until it is dealt with.
void Editor::show_new_file_needs() {
  if (!created_ || (notice_shown_ && !needs_shown_)) return;
  const std::string needs = new_file_notice(config1);
  if (needs.empty()) {
    clear_notice();
  } else if (!needs_shown_ || needs != shown_needs_) {
    show_notice(needs);
    needs_shown_ = true;
    shown_needs_ = needs;
  }
}

void Editor::edit_field(int number) {
  const form::Field& f = form::field(number);
  switch (f.kind) {
    case form::Kind::number:
      edit_number(f.x, f.y, f.taken, form::number_of(config1, number));
      break;
    case form::Kind::text:
      edit_text(f.x, f.y, f.taken, form::text_of_field(config1, number));
      break;
    case form::Kind::toggle: {
      std::int16_t& value = form::number_of(config1, number);
      edit_switch(f.y, value);
      if (number == form::kPcpField) pcp_switched(value);
      break;
    }
  }
}

}  // namespace rv
