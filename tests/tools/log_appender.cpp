// Appends entries to one activity log through the door's own log routine, as one door
// process of several sharing a log would. For the real-process test of shared logs only.
//   log_appender LOG WRITER COUNT
// Entry n of writer w is "writer W entry N " and a tail of (n * 7) % 151 times the writer's
// letter; every hundredth entry ends in a line feed, as the door's own "No carrier" line
// does, and so leaves an empty line behind it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/platform/no_keyboard.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/core/door.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: log_appender LOG WRITER COUNT\n");
    return 2;
  }
  const int writer = std::atoi(argv[2]);
  const long count = std::atol(argv[3]);
  rv::Screen screen;
  rv::NoKeyboard keyboard;
  // The real clock: the log's lock is waited for in real time, as a door node waits for it
  // while another holds it.
  rv::SystemClock clock;
  rv::StringStdOut out;
  rv::DoorSetup setup;
  rv::set_text(setup.config.log_file, argv[1]);
  rv::Door door(rv::Platform{screen, keyboard, clock, out,
                             [](int) {
                               return rv::LineOpenResult{nullptr, "no line"};
                             },
                             "."},
                setup);
  const char letter = static_cast<char>('A' + writer % 26);
  for (long n = 0; n < count; ++n) {
    std::string entry = "writer " + std::to_string(writer) + " entry " + std::to_string(n) + " ";
    entry.append(static_cast<std::size_t>((n * 7) % 151), letter);
    if (n % 100 == 99) entry += '\n';
    door.write_log_entry(entry);
  }
  // A log that could not be written was said on the local screen.
  if (door.log_failed()) {
    std::fprintf(stderr, "log_appender: the log could not be written\n");
    return 1;
  }
  return 0;
}
