// The callback history's reader: any bytes give only entries that are whole lines it
// understands. Every entry read is written back as exactly the line it came from (a CR
// before the line feed aside), so nothing half-read, merged or made up is ever counted;
// the counts and the report over them stay in bounds.
#include <limits>
#include <set>
#include <string>

#include "door/history/history_count.h"
#include "door/history/history_line.h"
#include "door/history/history_report.h"
#include "door/history/history_window.h"
#include "support/byte_reader.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::fuzz::ByteReader in(data, size);
  const std::string number = in.piece(20);
  const std::string caller = in.piece(40);
  const std::string bytes = in.rest();

  std::multiset<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf = bytes.find('\n'); lf != std::string::npos;
       start = lf + 1, lf = bytes.find('\n', start)) {
    std::string line = bytes.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.insert(line + "\n");
  }

  const std::vector<rv::HistoryEntry> read = rv::read_history_lines(bytes);
  FUZZ_CHECK(read.size() <= lines.size());
  for (const rv::HistoryEntry& e : read) {
    const std::string again = rv::format_history_line(e);
    FUZZ_CHECK(again.size() <= rv::kMaxHistoryLine + 1);
    const auto found = lines.find(again);
    FUZZ_CHECK(found != lines.end());
    lines.erase(found);  // each line of the file gives one entry at most
    FUZZ_CHECK(rv::parse_iso_time(e.time) == e.when);
  }

  const std::int64_t now = read.empty() ? 0 : read.back().when;

  // Read from the end back over the whole window, the limits' reader finds the very lines
  // the forward reader finds, in the same order; none counts later than now.
  rv::WindowRules all;
  all.now = now;
  all.since = std::numeric_limits<std::int64_t>::min();
  const rv::CountingWindow window = rv::counting_window_of(bytes, all);
  FUZZ_CHECK(window.lines.size() == read.size());
  for (std::size_t i = 0; i < read.size() && i < window.lines.size(); ++i) {
    FUZZ_CHECK(rv::format_history_line(window.lines[i].entry) == rv::format_history_line(read[i]));
    FUZZ_CHECK(window.lines[i].at <= now && window.lines[i].at <= read[i].when);
  }

  rv::WindowRules day;
  day.now = now;
  day.since = now - 86400;
  const rv::CountingWindow counted = rv::counting_window_of(bytes, day);
  std::optional<rv::PhoneKey> key = rv::phone_key(number);
  if (key) {
    const int calls = rv::count_number_calls(counted, *key, now);
    FUZZ_CHECK(calls >= 0 && static_cast<std::size_t>(calls) <= read.size());
  }
  const int by_caller = rv::count_account_calls(counted, caller, now);
  FUZZ_CHECK(by_caller >= 0 && static_cast<std::size_t>(by_caller) <= read.size());

  rv::HistoryFilter filter;
  filter.days = 30;
  if (!number.empty()) filter.number = number;
  const std::string report = rv::history_report(read, filter, now);
  for (char c : report) {
    const auto u = static_cast<unsigned char>(c);
    FUZZ_CHECK(c == '\n' || (u >= 32 && u < 127));  // nothing in it drives a terminal
  }
  return 0;
}
