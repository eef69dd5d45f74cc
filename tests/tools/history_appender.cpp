// Appends lines to one callback history through the door's own two ways of writing it, as
// one node of several sharing it would: the limits' step (lock, append; every fourth entry
// also reads the history and counts its last second first) for even entries, the run's line (one
// whole write under a short lock) for odd ones. For
// the real-process test of a shared history only.
//   history_appender HISTORY WRITER COUNT
// Entry n of writer w has the caller "writer W entry N" followed by a tail that holds the
// separator, a CR LF, an ESC and a byte above 127, and (n * 7) % 61 times the writer's
// letter.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/append_entry.h"
#include "common/platform/posix/system_clock.h"
#include "door/history/history_count.h"
#include "door/history/history_file.h"
#include "door/history/history_line.h"
#include "door/history/history_window.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: history_appender HISTORY WRITER COUNT\n");
    return 2;
  }
  const std::filesystem::path path = argv[1];
  const int writer = std::atoi(argv[2]);
  const long count = std::atol(argv[3]);
  const char letter = static_cast<char>('A' + writer % 26);
  rv::SystemClock clock;  // a lock held by another writer is waited for in real time
  int failures = 0, lock_not_had = 0;
  for (long n = 0; n < count; ++n) {
    rv::HistoryEntry e;
    // Entries carry the time they are written at, and a count looks back one second, as
    // the door's count looks back its 24 hours over a longer history.
    e.when = clock.time();
    const std::time_t t = static_cast<std::time_t>(e.when);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    e.time = rv::iso_local_time(tm, 0);
    e.port = "COM" + std::to_string(writer % 4 + 1);
    e.node = "node" + std::to_string(writer);
    e.run = std::to_string(writer) + "-" + std::to_string(n);
    e.caller =
        "writer " + std::to_string(writer) + " entry " + std::to_string(n) + " |\r\n\x1b\xe9";
    e.caller.append(static_cast<std::size_t>((n * 7) % 61), letter);
    e.typed = "555-1234";
    e.dialed = "555-1234";
    e.route = "local";
    e.outcome = "no carrier";
    e.end = "no carrier on callback";
    const std::string line = rv::format_history_line(e);
    if (n % 2 == 0) {
      rv::HistoryFile file;
      bool ok = file.open(path, rv::HistoryFile::Mode::append);
      // Without the lock (held by others for longer than the wait) the door would leave
      // its limits unapplied; the line is still written, as a run's line is.
      if (ok && file.lock(rv::HistoryFile::Lock::exclusive, clock, 3000)) {
        if (n % 4 == 0) {  // the count now and then
          rv::WindowRules rules;
          rules.now = e.when;
          rules.since = e.when - 1;
          const rv::CountingWindow window = rv::read_counting_window(
              [&](std::uint64_t at, char* into, std::size_t size) {
                return file.read_at(at, into, size);
              },
              file.size(), rules);
          (void)rv::count_number_calls(window, *rv::phone_key("555-1234"), e.when);
        }
      } else if (ok) {
        ++lock_not_had;
      }
      ok = ok && file.append(line);
      if (!ok) {
        std::fprintf(stderr, "history_appender: entry %ld (the count's step): %s\n", n,
                     std::strerror(errno));
        ++failures;
      }
    } else {
      const rv::AppendResult r = rv::append_entry(path, line, "\n", rv::system_file_ops(), clock,
                                                  0660, rv::AppendTo::regular_file);
      if (!r.ok()) {
        std::fprintf(stderr, "history_appender: entry %ld (a run's line): %s\n", n,
                     std::strerror(r.error));
        ++failures;
      }
    }
  }
  std::printf("lock not had %d times\n", lock_not_had);
  if (failures > 0) {
    std::fprintf(stderr, "history_appender: %d entries not written\n", failures);
    return 1;
  }
  return 0;
}
