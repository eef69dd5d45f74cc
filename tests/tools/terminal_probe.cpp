// A tiny program on the terminal backend for the real-terminal tests: draws a known screen
// (code page 437 glyphs, control bytes held in cells, several colours), waits for one key,
// says on standard output which key it was, and exits (0; 3 without a keyboard; 4 when the
// terminal hangs up before a key).
//
//   terminal_probe [pid-file]    writes its process id to pid-file once the screen is drawn
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/posix/terminal.h"

namespace {

void put_colored(rv::Screen& s, int x, int y, int fg, int bg, const char* text) {
  s.gotoxy(x, y);
  s.textcolor(fg);
  s.textbackground(bg);
  s.put(text);
}

void draw(rv::Screen& s) {
  s.textcolor(7);
  s.textbackground(0);
  s.clrscr();
  // A double-line box around a smiley and the PC's sharp-s beta.
  put_colored(s, 2, 2, 15, 0, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  put_colored(s, 2, 3, 15, 0, "\xBA \x01 \xE1  \xBA");
  put_colored(s, 2, 4, 15, 0, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  // Control bytes stored in cells show as their glyphs: BEL, ESC, CR, NUL, DEL.
  std::vector<rv::Cell> controls = {{0x07, 0x07}, {0x1B, 0x07}, {0x0D, 0x07},
                                    {0x00, 0x07}, {0x7F, 0x07}, {'|', 0x07}};
  s.puttext(12, 3, 17, 3, controls);
  put_colored(s, 2, 6, 14, 1, "YELLOW-ON-BLUE");
  put_colored(s, 18, 6, 4, 0, "RED");
  put_colored(s, 23, 6, 15, 4, "WHITE-ON-RED");
  put_colored(s, 37, 6, 8, 0, "DARKGRAY");
  put_colored(s, 2, 8, 7, 0, "PRESS A KEY");
  // Bottom-right cell (set directly: writing there would scroll the model, as on the PC);
  // drawing it must not scroll the terminal.
  s.puttext(80, 25, 80, 25, {rv::Cell{'Z', 0x0A}});
  s.gotoxy(14, 8);
}

}  // namespace

int main(int argc, char** argv) {
  rv::Screen screen;
  rv::Terminal terminal(screen);
  rv::TerminalStdOut out(terminal);
  draw(screen);
  if (argc > 1) {
    if (std::FILE* f = std::fopen(argv[1], "w")) {
      std::fprintf(f, "%ld\n", static_cast<long>(::getpid()));
      std::fclose(f);
    }
  }
  if (!terminal.present()) {
    out.write("probe: no keyboard\r\n");
    return 3;
  }
  rv::Key key;
  try {
    key = terminal.read_key();
  } catch (const rv::KeyboardGone&) {
    out.write("probe: keyboard gone\r\n");
    return 4;
  }
  std::string what = std::string("probe: key ") + (key.is_extended() ? "ext " : "ch ") +
                     std::to_string(key.code) + "\r\n";
  out.write(what);
  return 0;
}
