// What one run keeps for its callback history line: whether it got as far as its caller,
// the number chosen and its route, the dial line once it went out and the modem's answer
// to it, and which numbers a callback limit refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "door/terms/number.h"
#include "door/terms/run_end.h"

namespace rv {

enum class LimitHit { none, number, account };

struct HistoryRun {
  std::string id;                           // the same on every line of this run
  std::int64_t started = 0;                 // when the run started, the first part of its id
  bool caller_read = false;                 // the drop file was read: the run gets its line
  bool number_chosen = false;               // the caller chose a number that may be called
  std::string route;                        // of the chosen number
  std::string dialed;                       // what the dial line dialed, once sent
  std::string dial_answer;                  // the modem's answer to the dial line
  std::optional<std::size_t> refused_pick;  // the number picked that may not be called
  std::array<LimitHit, 2> limit{};
  std::array<int, 2> calls{};  // the count that refused a number
  std::string upgrade_note;    // how the --on-validated command ended, when one ran
  bool written = false;        // the run's line is in the history
  bool failure_reported = false;
};

// The node as the history names it: the name of its directory, symbolic links and "."
// resolved ("node1" for /bbs/node1).
std::string history_node_name(const std::filesystem::path& node_dir);

// The verdict of a number over a limit (red, after the number's header), in place of the
// row it would have had.
const char* limit_verdict_text(LimitHit hit);

// The route of a number of the class, as the history names it.
std::string_view route_name(NumberClass number_class);

// The outcome word of a run that ended for `why`; `busy` when the modem's answer to the
// dial line was BUSY; `picked_limit`/`picked_no_dial` describe the number a caller picked
// that may not be called.
std::string_view history_outcome(EndReason why, bool busy, bool picked_limit, bool picked_no_dial);

}  // namespace rv
