// Counting the callbacks of the history: calls placed to one number, and by one account,
// since a given time. A call is placed when its dial line was sent, whatever came of it;
// a run that is still under way (its `hold` lines written, its `call` line not yet) counts
// as one placed call, so two nodes offering at the same moment cannot both pass a limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "door/history/history_line.h"

namespace rv {

// A number as the duplicate check compares numbers: exchange and last four digits, and the
// area code (0 when the number has none), from the digits of the text as typed.
struct PhoneKey {
  int area = 0;
  int exchange = 0;
  int line = 0;
};
// Nullopt for a number of fewer than seven digits.
std::optional<PhoneKey> phone_key(std::string_view typed);
// Same exchange and last four; the area codes only count when both numbers have one.
bool same_phone(const PhoneKey& a, const PhoneKey& b);

// Names compared without regard to letter case.
bool same_caller(std::string_view a, std::string_view b);

// A hold stands for a run under way; no run lasts this long, so an older hold without its
// run's line (a node that was switched off mid-run) no longer counts.
inline constexpr std::int64_t kHoldLifetimeS = 4 * 60 * 60;

// Runs whose lines at or after `since` hold a placed call to `number`; a hold counts when
// written at or after `holds_since` too (by default `since`).
int count_number_calls(const std::vector<HistoryEntry>& history, const PhoneKey& number,
                       std::int64_t since, std::optional<std::int64_t> holds_since = {});
// Runs whose lines at or after `since` hold a placed call by `caller` (holds as above).
int count_account_calls(const std::vector<HistoryEntry>& history, std::string_view caller,
                        std::int64_t since, std::optional<std::int64_t> holds_since = {});

}  // namespace rv
