// Counting the callbacks in the history to one number and by one account since a time.
#include "door/history/history_count.h"

#include <algorithm>
#include <set>
#include <string>

#include "common/fixed_text.h"
#include "door/history/history_window.h"

namespace rv {

namespace {

constexpr std::size_t kMaxDigits = 19;  // what a typed number of the drop file can hold

// Takes digits only, with no check of its own; phone_key passes at most four, so the int cannot
// overflow. Leading zeros vanish: "0042" gives 42.
int value_of(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// A hold without a run identifier never counts, since nothing could match it to its call line. A
// hold stops counting at the very second it names, and `over` is asked last, only about holds
// still in doubt.
bool placed(const CountedLine& c, const CountingWindow& w, std::int64_t now, const RunOver& over) {
  const HistoryEntry& e = c.entry;
  if (e.kind == HistoryKind::call) return !e.dialed.empty();
  if (e.kind != HistoryKind::hold || e.run.empty()) return false;
  if (w.ended_runs.count(e.run) != 0 || now >= c.hold_until) return false;
  return !over || !over(e.run);
}

template <typename Match>
int count_runs(const CountingWindow& w, std::int64_t now, const RunOver& over, Match match) {
  // Several holds of one run, or a hold and its call line, collapse into one entry here.
  std::set<std::string> runs;
  int without_run = 0;  // lines without a run identifier count one each
  for (const CountedLine& c : w.lines) {
    if (!match(c.entry) || !placed(c, w, now, over)) continue;
    // Only call lines get here without a run, as placed() turns such holds away.
    if (c.entry.run.empty())
      ++without_run;
    else
      runs.insert(c.entry.run);
  }
  return static_cast<int>(runs.size()) + without_run;
}

constexpr std::string_view kUntil = "until ";

}  // namespace

std::optional<PhoneKey> phone_key(std::string_view typed) {
  std::string digits;
  for (char c : typed)
    if (c >= '0' && c <= '9' && digits.size() < kMaxDigits) digits.push_back(c);
  const std::size_t n = digits.size();
  if (n < 7) return std::nullopt;
  PhoneKey key;
  key.line = value_of(std::string_view(digits).substr(n - 4, 4));
  key.exchange = value_of(std::string_view(digits).substr(n - 7, 3));
  if (n >= 10) key.area = value_of(std::string_view(digits).substr(n - 10, 3));
  return key;
}

// Not transitive: a number without an area matches both 212 and 415, which do not match each
// other, so it cannot serve as a set's equality.
bool same_phone(const PhoneKey& a, const PhoneKey& b) {
  if (a.exchange != b.exchange || a.line != b.line) return false;
  return a.area == 0 || b.area == 0 || a.area == b.area;
}

bool same_caller(std::string_view a, std::string_view b) {
  return equal_ignore_case(a, b);
}

std::string hold_end_field(std::string_view until_iso) {
  return std::string(kUntil) + std::string(until_iso);
}

// Reads back what hold_end_field writes; both must keep the same prefix.
std::optional<std::int64_t> hold_until(const HistoryEntry& hold) {
  if (!hold.end.starts_with(kUntil)) return std::nullopt;
  return parse_iso_time(std::string_view(hold.end).substr(kUntil.size()));
}

int count_number_calls(const CountingWindow& window, const PhoneKey& number, std::int64_t now,
                       const RunOver& over) {
  // A line whose typed number has under seven digits matches nothing.
  return count_runs(window, now, over, [&](const HistoryEntry& e) {
    std::optional<PhoneKey> key = phone_key(e.typed);
    return key && same_phone(*key, number);
  });
}

int count_account_calls(const CountingWindow& window, std::string_view caller, std::int64_t now,
                        const RunOver& over) {
  return count_runs(window, now, over,
                    [&](const HistoryEntry& e) { return same_caller(e.caller, caller); });
}

}  // namespace rv
