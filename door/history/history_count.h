// Counting the callbacks of the history: calls placed to one number, and by one account,
// since a given time. A call is placed when its dial line was sent, whatever came of it;
// a run that is still under way (its `hold` lines written, its `call` line not yet) counts
// as one placed call, so two nodes offering at the same moment cannot both pass a limit.
// The lines counted, and the time each counts at, come from door/history/history_window.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// A hold stands for a run under way. It names the latest its run can end ("until" and
// the time, in its last field): the caller's time left when it was written, since every
// wait for the caller's keys ends with that, and then kLongestRunWaitsS for the door's own
// waits. Their time-outs, each met once after the numbers are offered, add up to about half
// an hour when every modem command is refused until its last resend: the hang-up (DTR off,
// the escape, the hang-up string, the carrier check: 4 x 3 s), four warnings 2 s apart, the
// init, special and off-hook strings, the 35 s and 3 s before the dial, the hang-up string
// and the dial (each command four sends with 60 s for each answer), the outdial's log-in
// replies (3.5 s of silence each) and its 65 s, the log-off and the farewell's hang-up. An
// hour leaves room for a slow line and replies that trickle in.
inline constexpr std::int64_t kLongestRunWaitsS = 60 * 60;
// A hold that names no end (written by an earlier version of the door) counts this long.
inline constexpr std::int64_t kHoldWithoutDeadlineS = kLongestRunWaitsS;

// The last field of a hold whose run ends by `until_iso` (a time as field 2 writes it).
std::string hold_end_field(std::string_view until_iso);
// The latest end a hold names; nullopt when it names none.
std::optional<std::int64_t> hold_until(const HistoryEntry& hold);

struct CountingWindow;  // door/history/history_window.h

// Whether a hold's run is known to be over (its process has ended); null: never known.
using RunOver = std::function<bool(const std::string& run)>;

// Runs of the window that placed a call to `number`: a `call` line whose dial line went
// out, or a `hold` whose run is still under way at `now` (no `call` line yet, not past the
// end it names, its process not known to be over).
int count_number_calls(const CountingWindow& window, const PhoneKey& number, std::int64_t now,
                       const RunOver& over = nullptr);
// Runs of the window that placed a call for `caller` (holds as above).
int count_account_calls(const CountingWindow& window, std::string_view caller, std::int64_t now,
                        const RunOver& over = nullptr);

}  // namespace rv
