// `rellavox --history`: the callback history for the sysop, as an aligned table of the
// attempts (time, node, caller, number, route, outcome), newest last, then a summary:
// attempts, validated, failed by outcome, per day, and the numbers and accounts that
// reached a limit. It reads the history under a brief shared lock and never writes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/file_ops.h"
#include "common/platform/clock.h"
#include "door/history/history_line.h"

namespace rv {

struct HistoryFilter {
  int days = 7;                       // the last `days` days (times 24 hours) before now
  std::optional<std::string> caller;  // names holding this, in any letter case
  std::optional<std::string> number;  // this number only, compared as the limits compare
};

// The report of the lines of `history` that the filter keeps, `now` being the calendar
// time the days are counted back from.
std::string history_report(const std::vector<HistoryEntry>& history, const HistoryFilter& filter,
                           std::int64_t now);

// The whole command: `args` are the arguments after --history. Prints the report on `out`
// and problems on `err`; returns the exit status (0, also for a node without a history
// yet; 1 when the history is there and cannot be read, or a read of it fails; 2 for an
// unknown option or a value that is not one). The history is read through `files`.
int run_history_command(const std::vector<std::string>& args, const std::filesystem::path& node_dir,
                        Clock& clock, std::FILE* out, std::FILE* err,
                        FileOps& files = system_file_ops());

}  // namespace rv
