// The PC Pursuit pop-up: a small box over the middle of the form for the access number,
// the account and the password (drawn masked). The whole screen is saved before the box
// is drawn and put back exactly when it closes.
#include "editor/editor.h"
#include "editor/form_layout.h"

namespace rv {

namespace {

struct PcpField {
  int y;
  std::span<char> (*record)(DoorConfig&);
};

constexpr int kPasswordField = 3;
const PcpField kPcpFields[3] = {
    {6, [](DoorConfig& c) -> std::span<char> { return c.in_dial; }},
    {9, [](DoorConfig& c) -> std::span<char> { return c.pcp_account; }},
    {12, [](DoorConfig& c) -> std::span<char> { return c.pcp_pass; }},
};

}  // namespace

void Editor::pcp_data() {
  const int saved[6] = {left, top, right, bottom, fground, bground};
  const std::vector<Cell> buff1 = screen_.gettext(1, 1, Screen::kCols, Screen::kRows);

  bground = 1, fground = 15;
  left = 25, right = 55, top = 7, bottom = 19;
  set_window();
  screen_.clrscr();
  const struct {
    int x, y;
    const char* text;
  } labels[] = {{8, 2, "PC Pursuit Data"},
                {2, 5, "Local PC Pursuit INDIAL"},
                {2, 8, "PC Pursuit Account Number"},
                {2, 11, "PC Pursuit Password"}};
  for (const auto& l : labels) {
    screen_.gotoxy(l.x, l.y);
    screen_.put(l.text);
  }

  fground = 14;
  for (int n = 1; n <= 3; ++n) {
    const PcpField& f = kPcpFields[n - 1];
    masked = n == kPasswordField;
    show_text(2, f.y, form::kPcpShown, f.record(config1));
  }
  masked = false;

  // No key pressed before the box opened acts inside it.
  key_type = 0;
  key_extended = false;
  edit_pcp();

  screen_.puttext(1, 1, Screen::kCols, Screen::kRows, buff1);
  left = saved[0], top = saved[1], right = saved[2], bottom = saved[3];
  fground = saved[4], bground = saved[5];
  screen_.window(left, top, right, bottom);
}

void Editor::edit_pcp() {
  const int psel = select, lsel = last_select;
  select = 1;
  last_select = 3;
  while (!ended_by_char(kEsc) && !ended_by_scan(scan::F1) && !ended_by_scan(scan::F2)) {
    if (ended_by_scan(scan::PgUp)) {
      select -= 2;
      if (select < 1) select = last_select;
    }
    const PcpField& f = kPcpFields[select - 1];
    masked = select == kPasswordField;
    edit_text(2, f.y, form::kPcpTaken, f.record(config1));
    masked = false;
    if (ended_by_char(kEsc) || ended_by_scan(scan::F1)) continue;
    if (select < 3) {
      ++select;
    } else {
      // After the last field the box closes, whatever key left it.
      key_type = kEsc;
      key_extended = false;
    }
  }
  key_type = kEnter;
  key_extended = false;
  select = psel;
  last_select = lsel;
}

}  // namespace rv
