// The field entry editor: a small overtype line editor over a rectangle of the current
// window, working on entry_text. The caller sets pos_x, pos_y, line_length, entry_length and
// changed, fills entry_text, shows it with recall_entry and runs edit_entry; afterwards
// key_type (with key_extended) tells how the entry ended and changed whether to take it.
#include <algorithm>

#include "editor/editor.h"

namespace rv {

void Editor::clear_entry_text(int len) {
  len = std::clamp(len, 1, kEntryTextSize);
  for (int i = 0; i < len - 1; ++i) entry_text[i] = ' ';
  entry_text[len - 1] = '\0';
}

// entry_length leaves room for the NUL behind it inside entry_text; lines are at least one cell.
void Editor::normalize_geometry() {
  entry_length = std::clamp(entry_length, 1, kEntryTextSize - 1);
  line_length = std::clamp(line_length, 1, entry_length);
  last_line = (entry_length + line_length - 1) / line_length;
}

void Editor::place_cursor() {
  screen_.gotoxy(pos_x + row, pos_y + col);
}

void Editor::place_cursor_at(int index) {
  screen_.gotoxy(pos_x + index % line_length, pos_y + index / line_length);
}

// Draws one character of the field at the cursor and moves the cursor on. Bytes the
// console would act on (BEL, BS, LF, CR) are drawn as their glyphs, so the field never
// moves on the screen whatever was typed; NUL shows as a blank.
void Editor::draw(char c) {
  auto glyph = static_cast<std::uint8_t>(masked ? '*' : (c == '\0' ? ' ' : c));
  if (glyph == 7 || glyph == 8 || glyph == 10 || glyph == 13) {
    int x = screen_.cursor_x(), y = screen_.cursor_y();
    screen_.puttext(x, y, x, y, {Cell{glyph, screen_.attribute()}});
    screen_.gotoxy(screen_.where_x() + 1, screen_.where_y());
    return;
  }
  screen_.put_char(glyph);
}

// Shows entry_text cell by cell, line after line. Showing never moves or changes the text, and
// never changes the ending key of the last entry.
void Editor::recall_entry() {
  normalize_geometry();
  row = col = e_pos = 0;
  screen_.textcolor(fground);
  screen_.textbackground(bground);
  entry_text[entry_length] = '\0';
  for (int i = 0; col < last_line && i < entry_length && entry_text[i] != '\0'; ++i) {
    place_cursor();
    draw(entry_text[i]);
    ++e_pos;
    if (++row == line_length) {
      row = 0;
      ++col;
    }
  }
}

void Editor::edit_entry() {
  normalize_geometry();
  row = col = e_pos = 0;
  key_type = 0;
  key_extended = false;
  entry_ended = false;
  while (e_pos < entry_length && col < last_line && !entry_ended) {
    place_cursor();
    Key k = read_key();
    // Any key but Enter on the first cell means the operator is giving a new value.
    if (e_pos == 0 && !(k == Key::ch(kEnter))) changed = 1;
    black_hole(k);
  }
}

void Editor::black_hole(Key k) {
  key_type = k.code;
  key_extended = k.is_extended();
  if (k.is_extended()) {
    switch (k.code) {
      case scan::F1:
        entry_ended = true;
        changed = 0;
        return;
      case scan::F2:
      case scan::F3:
      case scan::F4:
      case scan::Home:
      case scan::PgUp:
      case scan::End:
      case scan::PgDn:
        entry_ended = true;
        return;
      case scan::Up:
        if (col > 0) {
          --col;
          e_pos -= line_length;
        }
        return;
      case scan::Down:
        ++col;
        e_pos += line_length;
        if (col >= last_line) entry_ended = true;
        return;
      case scan::Left:
        back_cursor(false);
        return;
      case scan::Right: {
        // Passes over the character under the cursor as if it were typed again; never
        // past the end of the text.
        char under = entry_text[e_pos];
        if (under == '\0') return;
        key_type = static_cast<std::uint8_t>(under);
        key_extended = false;
        type_character(under);
        return;
      }
      default:
        return;
    }
  }
  switch (k.code) {
    case 0:  // not a character a text can hold
      return;
    case kBackspace:
      back_cursor(true);
      return;
    case kEnter:
      ++col;
      e_pos += line_length - row;
      row = 0;
      return;
    case kEsc:
      entry_ended = true;
      changed = 0;
      return;
    default:
      type_character(static_cast<char>(k.code));
  }
}

void Editor::type_character(char c) {
  draw(c);
  entry_text[e_pos] = c;
  ++e_pos;
  ++row;
  line_end_rule(c);
}

void Editor::back_cursor(bool blank) {
  if (row == 0 && col == 0) return;
  if (row == 0) {
    row = line_length;
    --col;
  }
  --e_pos;
  --row;
  place_cursor();
  if (blank) {
    draw(' ');
    entry_text[e_pos] = ' ';
  } else {
    key_type = static_cast<std::uint8_t>(entry_text[e_pos]);
    key_extended = false;
    draw(entry_text[e_pos]);
  }
}

// At the end of a line with another line below: a space goes on at the next line's start;
// a word being typed is carried over whole to the next line.
void Editor::line_end_rule(char c) {
  if (row < line_length || col + 1 >= last_line) return;
  const int next_line = (col + 1) * line_length;
  const int line_start = col * line_length;
  int space = -1;
  if (c != ' ') {
    for (int j = e_pos - 1; j >= line_start; --j) {
      if (entry_text[j] == ' ') {
        space = j;
        break;
      }
    }
  }
  int moved = 0;
  if (space >= 0) {
    for (int from = space + 1; from < next_line; ++from) {
      if (next_line + moved >= entry_length) break;
      ch = entry_text[from];
      entry_text[from] = ' ';
      place_cursor_at(from);
      draw(' ');
      entry_text[next_line + moved] = ch;
      place_cursor_at(next_line + moved);
      draw(ch);
      ++moved;
    }
  }
  // A line without a space (or a typed space) simply goes on at the next line's start.
  row = moved;
  e_pos = next_line + moved;
  ++col;
}

void Editor::strip_entry_text() {
  for (int i = 0; i < kEntryTextSize; ++i) {
    char c = entry_text[i];
    if (c == ' ' || c == '\0' || c == '\n') {
      entry_text[i] = '\0';
      return;
    }
  }
  entry_text[kEntryTextSize - 1] = '\0';
}

}  // namespace rv
