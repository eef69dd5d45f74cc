// The part of the history the callback limits count: read from its end back, in blocks,
// one line at a time, so a long history costs no more memory than its counted lines.
//
// The file is appended in the order lines are written, whatever their clocks say, and a
// node's clock may be wrong. So each line counts at the time it says, but never later than
// the moment of counting, nor later than any line this machine wrote after it in its
// current boot (lines whose run names this boot: their times come from the clock the count
// goes by). A line dated tomorrow therefore counts as a line of now, and once this machine
// has written after it, as a line of that moment, and ages out 24 hours later.
//
// The read goes back until it meets a line of this machine's boot dated before the window
// (every line before it was written earlier still, so none of them can count) or the
// file's start. Lines of other clocks never end it: a node with a slow clock may append
// old-looking lines after recent ones. It reads at most kMostCountedBytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "door/history/history_line.h"

namespace rv {

// About 250,000 lines: months of a busy BBS's callbacks, read under the history's lock in
// well under the 3 seconds another node waits for it (bench/history_count).
inline constexpr std::uint64_t kMostCountedBytes = std::uint64_t{64} << 20;

// Reads up to `size` bytes at offset `at` into `into`; returns how many it read.
using ReadAt = std::function<std::size_t(std::uint64_t at, char* into, std::size_t size)>;

// Calls `line` with each whole line of the `size` bytes (without its LF, nor a CR before
// it), newest first, until it returns false or most_bytes have been read. A last piece
// without its LF is not a line yet; a line longer than kMaxHistoryLine is skipped without
// being kept. Returns the bytes read.
struct BackwardRead {
  std::uint64_t bytes_read = 0;
  bool stopped = false;        // `line` returned false
  bool reached_start = false;  // read back to the file's first byte
};
BackwardRead read_lines_backward(const ReadAt& read_at, std::uint64_t size,
                                 std::uint64_t most_bytes,
                                 const std::function<bool(std::string_view)>& line);

// A line that may count now.
struct CountedLine {
  HistoryEntry entry;
  std::int64_t at = 0;          // the time it counts at: its own, or earlier (above)
  std::int64_t hold_until = 0;  // a hold: when it stops counting, by the same footing
};

struct CountingWindow {
  std::vector<CountedLine> lines;  // the lines counting at or after `since`, in file order
  std::unordered_set<std::string> ended_runs;  // runs whose `call` line was read
  bool cut_short = false;  // the byte bound ended the read, not a line or the start
  std::uint64_t bytes_read = 0;
};

struct WindowRules {
  std::int64_t now = 0;
  std::int64_t since = 0;  // the window's start: now less 24 hours
  std::string this_boot;   // this machine's boot, as run identifiers name it; empty: unknown
  std::uint64_t most_bytes = kMostCountedBytes;
  // The lines worth keeping by their caller and number as typed (the caller's, the
  // numbers'); null: every line.
  std::function<bool(std::string_view caller, std::string_view typed)> wanted;
};

CountingWindow read_counting_window(const ReadAt& read_at, std::uint64_t size,
                                    const WindowRules& rules);
// The same over bytes in memory.
CountingWindow counting_window_of(std::string_view bytes, const WindowRules& rules);

}  // namespace rv
