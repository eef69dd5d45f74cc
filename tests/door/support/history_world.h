// The callback history of a whole run: the lines the door appended to RELLAVOX.HIS in the
// node directory, read back through the history's own reader.
#pragma once

#include <string>
#include <vector>

#include "harness/callback_world.h"
#include "door/history/history_line.h"

namespace rv::test {

inline std::vector<HistoryEntry> history_of(const TempDir& dir,
                                            const std::string& name = "RELLAVOX.HIS") {
  return dir.exists(name) ? read_history_lines(dir.read(name)) : std::vector<HistoryEntry>{};
}

inline std::vector<HistoryEntry> lines_of_kind(const std::vector<HistoryEntry>& all,
                                               HistoryKind kind) {
  std::vector<HistoryEntry> out;
  for (const HistoryEntry& e : all)
    if (e.kind == kind) out.push_back(e);
  return out;
}

// A line of an earlier run, `hours_ago` before the world's start, that dialed `typed`.
inline std::string earlier_call(std::int64_t start, double hours_ago, const std::string& caller,
                                const std::string& typed, const std::string& run,
                                const std::string& dialed = "555-1234") {
  HistoryEntry e;
  e.when = start - static_cast<std::int64_t>(hours_ago * 3600);
  std::time_t t = static_cast<std::time_t>(e.when);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  e.time = iso_local_time(tm, 0);
  e.port = "COM2";
  e.node = "node2";
  e.run = run;
  e.caller = caller;
  e.typed = typed;
  e.dialed = dialed;
  e.route = "local";
  e.outcome = dialed.empty() ? "caller quit before the call" : "no carrier";
  e.end = "no carrier on callback";
  return format_history_line(e);
}

}  // namespace rv::test
