// The activity log: one line per entry, appended whole or not at all.
#include <cstdarg>
#include <string>

#include "common/append_entry.h"
#include "common/visible_text.h"
#include "door/core/door.h"
#include "door/line/formatted_text.h"

namespace rv {

// The door's own entries are formatted text of at most 199 bytes.
void Door::log_text(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const FormattedText entry = vformatted(format, ap);
  va_end(ap);
  write_log_entry(text_of(entry));
}

// Text from outside goes into the log with its control bytes made visible, and whole,
// however long it is: it can neither forge a line of its own nor drive the terminal of a
// sysop who types the log out.
void Door::log_outside_text(std::string_view lead, std::string_view raw, std::string_view tail) {
  std::string entry(lead);
  entry += visible_text(raw);
  entry += tail;
  write_log_entry(entry);
}

// Appends text to the activity log as one line. The entry goes out in one write() on a
// file opened for appending, so nodes sharing one log never interleave their entries, and
// a write the disk takes only part of is cut back off (append_entry), so no half entry is
// left for the next one to run into. The file holds DOS text: every line feed is stored as
// CR LF, as the BBS's tools expect. A log that cannot be written does not stop the run;
// the sysop is told once on the local screen.
void Door::write_log_entry(std::string_view text) {
  std::string_view path_text = text_of(config_.log_file);
  if (path_text.empty() || path_text[0] == ' ' || path_text[0] == '\r') return;

  std::string entry;
  entry.reserve(text.size() + 2);
  auto put = [&](char c) {
    if (c == '\n') entry.push_back('\r');
    entry.push_back(c);
  };
  for (char c : text) put(c);
  put('\n');

  std::filesystem::path path = platform_.node_dir / std::filesystem::path(std::string(path_text));
  // The lock's short wait is not cut short by a stop: the entry is written whole first.
  const AppendResult result = append_entry(path, entry, "\r\n", *files_, stoppable_clock_.inner());
  if (result.ok() || log_failure_reported_) return;
  log_failure_reported_ = true;
  std::string told =
      "\r\nCannot write the activity log " + path.string() + ": " + error_text(result.error);
  if (result.torn) told += " (part of an entry is left in it)";
  platform_.screen.put(told + "\r\n");
}

}  // namespace rv
