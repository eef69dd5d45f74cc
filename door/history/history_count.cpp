// Counting the callbacks in the history to one number and by one account since a time.
#include "door/history/history_count.h"

#include <algorithm>
#include <set>
#include <string>

#include "common/fixed_text.h"

namespace rv {

namespace {

constexpr std::size_t kMaxDigits = 19;  // what a typed number of the drop file can hold

int value_of(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Runs that have their `call` line: their `hold` lines no longer stand for anything.
std::set<std::string> finished_runs(const std::vector<HistoryEntry>& history) {
  std::set<std::string> runs;
  for (const HistoryEntry& e : history)
    if (e.kind == HistoryKind::call && !e.run.empty()) runs.insert(e.run);
  return runs;
}

bool placed(const HistoryEntry& e, const std::set<std::string>& finished,
            std::int64_t holds_since) {
  if (e.kind == HistoryKind::call) return !e.dialed.empty();
  if (e.kind == HistoryKind::hold)
    return e.when >= holds_since && !e.run.empty() && finished.count(e.run) == 0;
  return false;
}

template <typename Match>
int count_runs(const std::vector<HistoryEntry>& history, std::int64_t since,
               std::optional<std::int64_t> holds_since, Match match) {
  const std::int64_t hold_from = std::max(since, holds_since.value_or(since));
  const std::set<std::string> finished = finished_runs(history);
  std::set<std::string> runs;
  int without_run = 0;  // lines without a run identifier count one each
  for (const HistoryEntry& e : history) {
    if (e.when < since || !placed(e, finished, hold_from) || !match(e)) continue;
    if (e.run.empty())
      ++without_run;
    else
      runs.insert(e.run);
  }
  return static_cast<int>(runs.size()) + without_run;
}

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

bool same_phone(const PhoneKey& a, const PhoneKey& b) {
  if (a.exchange != b.exchange || a.line != b.line) return false;
  return a.area == 0 || b.area == 0 || a.area == b.area;
}

bool same_caller(std::string_view a, std::string_view b) {
  return equal_ignore_case(a, b);
}

int count_number_calls(const std::vector<HistoryEntry>& history, const PhoneKey& number,
                       std::int64_t since, std::optional<std::int64_t> holds_since) {
  return count_runs(history, since, holds_since, [&](const HistoryEntry& e) {
    std::optional<PhoneKey> key = phone_key(e.typed);
    return key && same_phone(*key, number);
  });
}

int count_account_calls(const std::vector<HistoryEntry>& history, std::string_view caller,
                        std::int64_t since, std::optional<std::int64_t> holds_since) {
  return count_runs(history, since, holds_since,
                    [&](const HistoryEntry& e) { return same_caller(e.caller, caller); });
}

}  // namespace rv
