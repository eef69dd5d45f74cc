// One line of the callback history, the text file every node appends its callback
// attempts to. A line is twelve fields separated by '|', in this order:
//   RVH1 | time | port | node | run | kind | caller | typed | dialed | route | outcome | end
// The first field names the format and its version, so a later format can be told apart
// (a reader skips lines of a version it does not know). Inside a field a backslash, the
// separator, every control byte and every byte above 127 are escaped (\\ \| \r \n \t \e
// \xNN), so no name can end a line early, add a field or drive a terminal.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

inline constexpr std::string_view kHistoryVersion = "RVH1";

// `call` is a run's record of its attempt, written once its outcome is known (one per run
// that read its caller). `limit` records a number refused because of a callback limit.
// `hold` is written under the history's lock when a number is about to be offered and
// stands for the run's possible call while the run may be under way (see history_count.h).
enum class HistoryKind { call, limit, hold };

std::string_view to_string(HistoryKind kind);

struct HistoryEntry {
  std::string time;       // local time with its offset, e.g. 2026-12-22T20:05:00+01:00
  std::int64_t when = 0;  // the same as calendar seconds (UTC), from `time`
  std::string port;       // COM1 .. COM4
  std::string node;       // the node directory's name
  std::string run;        // the run's identifier, the same on all lines of one run
  HistoryKind kind = HistoryKind::call;
  std::string caller;   // the caller's name from the drop file
  std::string typed;    // the number as the caller typed it
  std::string dialed;   // what the modem (or the outdial) was told to dial; empty: no dial
  std::string route;    // local, home-area toll, long distance, PC Pursuit; empty: none
  std::string outcome;  // validated, busy, ... (see the README)
  std::string end;      // the run's end reason
};

// The field's text escaped for the history.
std::string escape_history_field(std::string_view raw);
// The raw text of an escaped field; nullopt when it holds an unknown or cut escape or an
// unescaped separator or byte that the writer never leaves bare.
std::optional<std::string> unescape_history_field(std::string_view field);

// At most this many bytes make a line the reader looks at; longer ones are skipped.
inline constexpr std::size_t kMaxHistoryLine = 4096;

// The whole line, ending in LF.
std::string format_history_line(const HistoryEntry& entry);
// A line without its LF; nullopt for anything that is not a whole line of this version.
std::optional<HistoryEntry> parse_history_line(std::string_view line);

// "2026-12-22T20:05:00+01:00" from broken-down local time and its offset east of UTC.
std::string iso_local_time(const std::tm& local, long utc_offset_s);
// The calendar time of such a text; nullopt when it is not one.
std::optional<std::int64_t> parse_iso_time(std::string_view text);

// Every whole line of `bytes` (ended by LF) that parse_history_line understands, in file
// order; a last piece without its LF is not yet a line. With `since`, lines whose time is
// before it are left out after a look at their time alone, so a count over a long history
// reads the old part quickly.
std::vector<HistoryEntry> read_history_lines(std::string_view bytes,
                                             std::optional<std::int64_t> since = std::nullopt);

}  // namespace rv
