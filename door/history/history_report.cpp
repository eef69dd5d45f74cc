// rellavox --history: the history as a table of attempts and a summary, read under a
// shared lock.
#include "door/history/history_report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>

#include "common/fixed_text.h"
#include "common/node_dir.h"
#include "door/history/history_count.h"
#include "door/history/history_file.h"
#include "door/terms/door_options.h"

namespace rv {

namespace {

// Answers the history command in two stages. The command turns its arguments into a filter, finds
// and opens the file, reads its tail under a lock and parses the bytes; the report then keeps the
// entries that pass the filter and builds the whole text in memory before it is printed. Calls
// feed the table and the counts, limit entries feed only the closing list of refusals. Stored text
// is escaped on its way into the report, so it can be lined up and printed as plain characters. Of
// a file larger than 64 MiB only the newest part is read.
constexpr std::size_t kReadAtMost = 64u << 20;
constexpr int kLockWaitMs = 2000;
constexpr int kMaxDays = 100000;

// A field as the table shows it: escaped as in the file, so a name can drive no terminal.
std::string shown(std::string_view raw) {
  std::string s = escape_history_field(raw);
  return s.empty() ? "-" : s;
}

std::string digits_of(std::string_view text) {
  std::string d;
  for (char c : text)
    if (c >= '0' && c <= '9') d.push_back(c);
  return d;
}

// When `wanted` makes a phone key, the typed number must make one too and both must be the same
// phone. Otherwise the digits alone are compared and may stand anywhere: "12" finds "9-1-2", whose
// digits are 912. A wanted text without any digit matches nothing.
bool number_matches(const std::string& wanted, std::string_view typed) {
  std::optional<PhoneKey> want = phone_key(wanted), have = phone_key(typed);
  if (want) return have && same_phone(*want, *have);
  const std::string digits = digits_of(wanted);  // fewer than seven digits: a part of it
  return !digits.empty() && digits_of(typed).find(digits) != std::string::npos;
}

// A sysop looking for "ada" means Ada Lovelace: any part of the name, in any letter case.
bool name_matches(std::string_view wanted, std::string_view name) {
  if (wanted.size() > name.size()) return false;
  for (std::size_t at = 0; at + wanted.size() <= name.size(); ++at)
    if (equal_ignore_case(name.substr(at, wanted.size()), wanted)) return true;
  return false;
}

// All conditions that are set must hold. An entry exactly at `since` is kept, and there is no
// upper bound, so one stamped later than now is kept too.
bool kept(const HistoryEntry& e, const HistoryFilter& f, std::int64_t since) {
  if (e.when < since) return false;
  if (f.caller && !name_matches(*f.caller, e.caller)) return false;
  if (f.number && !number_matches(*f.number, e.typed)) return false;
  return true;
}

// The first pass finds the widest cell of each column, the second pads to it plus two spaces. With
// a widest cell of 7, "node" is followed by 3 + 2 spaces. The last column gets no padding. Widths
// are byte counts, which works because the cells hold only plain ASCII.
void append_table(std::string& out, const std::vector<std::array<std::string, 6>>& rows) {
  std::array<std::size_t, 6> width{};
  for (const auto& r : rows)
    for (std::size_t i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t i = 0; i < r.size(); ++i) {
      line += r[i];
      if (i + 1 < r.size()) line += std::string(width[i] - r[i].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string history_report(const std::vector<HistoryEntry>& history, const HistoryFilter& filter,
                           std::int64_t now) {
  // The multiplication is done in 64 bits: the largest number of days allowed, 100000, is
  // 8640000000 seconds, too much for a 32-bit int.
  const std::int64_t since = now - std::int64_t{filter.days} * 86400;
  // These point into `history`, which must stay unchanged while the report is built.
  std::vector<const HistoryEntry*> calls, limits;
  for (const HistoryEntry& e : history) {
    if (!kept(e, filter, since)) continue;
    // Holds go into neither list: they stand for a possible call, and counting them would show a
    // run twice.
    if (e.kind == HistoryKind::call) calls.push_back(&e);
    if (e.kind == HistoryKind::limit) limits.push_back(&e);
  }
  // Lines need not be in time order in the file, since several nodes append to it. Entries with
  // the same second keep their file order.
  std::stable_sort(calls.begin(), calls.end(),
                   [](const HistoryEntry* a, const HistoryEntry* b) { return a->when < b->when; });

  std::string out = "Callback attempts of the last " + plural(filter.days, "day", "days");
  if (filter.caller) out += ", caller " + shown(*filter.caller);
  if (filter.number) out += ", number " + shown(*filter.number);
  out += "\n\n";
  if (calls.empty()) {
    out += "(none)\n";
  } else {
    std::vector<std::array<std::string, 6>> rows = {
        {"time", "node", "caller", "number", "route", "outcome"}};
    for (const HistoryEntry* e : calls)
      rows.push_back({e->time, shown(e->port) + " " + shown(e->node), shown(e->caller),
                      shown(e->typed), shown(e->route), shown(e->outcome)});
    append_table(out, rows);
  }

  std::size_t validated = 0;
  std::map<std::string, std::size_t> failed;
  std::map<std::string, std::pair<std::size_t, std::size_t>> per_day;  // attempts, validated
  for (const HistoryEntry* e : calls) {
    // This must be the very word history_outcome returns for a validated run; any other outcome
    // counts as failed.
    const bool ok = e->outcome == "validated";
    validated += ok ? 1 : 0;
    if (!ok) ++failed[e->outcome];
    // The first ten characters of the stamp are the date in local time, so a day is the node's
    // day, not the UTC one. Dates in this form sort as text, which puts the map in calendar order.
    auto& day = per_day[e->time.substr(0, 10)];
    ++day.first;
    day.second += ok ? 1 : 0;
  }
  out += "\n" + plural(calls.size(), "attempt", "attempts") + ", " + std::to_string(validated) +
         " validated, " + std::to_string(calls.size() - validated) + " failed\n";
  if (!failed.empty()) {
    out += "failed by outcome:\n";
    std::vector<std::pair<std::string, std::size_t>> by(failed.begin(), failed.end());
    // The map delivers the outcomes by name and the stable sort keeps that order for equal counts:
    // busy 2, no carrier 3, wrong password 2 come out as no carrier, busy, wrong password.
    std::stable_sort(by.begin(), by.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::size_t w = 0;
    for (const auto& [name, n] : by) w = std::max(w, shown(name).size());
    for (const auto& [name, n] : by)
      out += "  " + shown(name) + std::string(w - shown(name).size() + 2, ' ') + std::to_string(n) +
             "\n";
  }
  if (!per_day.empty()) {
    out += "per day:\n";
    for (const auto& [day, n] : per_day)
      out += "  " + shown(day) + "  " + plural(n.first, "attempt", "attempts") + ", " +
             std::to_string(n.second) + " validated\n";
  }
  std::map<std::string, std::size_t> numbers, accounts;
  for (const HistoryEntry* e : limits) {
    // The end reason tells which limit was hit: one starting with "account" is counted under the
    // caller's name, any other under the number as typed.
    if (e->end.starts_with("account"))
      ++accounts[e->caller];
    else
      ++numbers[e->typed];
  }
  if (!numbers.empty() || !accounts.empty()) {
    out += "reached a limit:\n";
    for (const auto& [number, n] : numbers)
      out += "  number " + shown(number) + " (refused " + plural(n, "time", "times") + ")\n";
    for (const auto& [caller, n] : accounts)
      out += "  account " + shown(caller) + " (refused " + plural(n, "time", "times") + ")\n";
  }
  return out;
}

int run_history_command(const std::vector<std::string>& args, const std::filesystem::path& node_dir,
                        Clock& clock, std::FILE* out, std::FILE* err, FileOps& files) {
  HistoryFilter filter;
  std::optional<std::filesystem::path> file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument is no value. The next argument is taken as the value whatever it looks
    // like, even when it starts with "--".
    const bool has_value = i + 1 < args.size() && !args[i + 1].empty();
    if (a == "--days" && has_value) {
      const std::string& v = args[++i];
      int days = 0;
      // At most six digits are accepted, so the sum below stays under 1000000 and cannot overflow.
      // After the first character that is no digit nothing more is added and the value is refused.
      bool number = v.size() <= 6;
      for (char c : v) {
        number = number && c >= '0' && c <= '9';
        if (number) days = days * 10 + (c - '0');
      }
      if (!number || days < 1 || days > kMaxDays) {
        std::fprintf(err, "rellavox: --days takes a number of days, 1 to %d\n", kMaxDays);
        return 2;
      }
      filter.days = days;
    } else if (a == "--caller" && has_value) {
      filter.caller = args[++i];
    } else if (a == "--number" && has_value) {
      filter.number = args[++i];
    } else if (a == "--history-file" && has_value) {
      file = args[++i];
    } else {
      std::fprintf(err,
                   "rellavox: %s %s\nusage: rellavox --history [--days N] [--caller NAME] "
                   "[--number DIGITS] [--history-file PATH]\n",
                   has_value || a.starts_with("--") ? "unknown option" : "no value for",
                   escape_history_field(a).c_str());
      return 2;
    }
  }
  const std::filesystem::path path =
      file ? node_dir / *file : find_file(node_dir, kHistoryFileName);
  auto unreadable = [&](int error) {
    std::fprintf(err, "rellavox: cannot read the callback history %s: %s\n", path.c_str(),
                 error_text(error).c_str());
    return 1;
  };
  HistoryFile history(files);
  if (!history.open(path, HistoryFile::Mode::read)) {
    // errno is saved at once, before another call can change it.
    const int error = errno;
    if (error == ENOENT) {  // a new node: nothing is wrong, there is just nothing to show
      std::fprintf(out,
                   "no callbacks yet: there is no callback history at %s (the door starts it "
                   "with its first run)\n",
                   path.c_str());
      return 0;
    }
    return unreadable(error);
  }
  // A brief shared lock keeps out a node's count-and-append step while the file is read;
  // without it (held elsewhere for long) the file is read anyway: lines are written whole.
  history.lock(HistoryFile::Lock::shared, clock, kLockWaitMs);
  const std::string bytes = history.read_tail(kReadAtMost);
  // A read that failed part way would show fewer attempts than there were.
  if (history.read_error() != 0) return unreadable(history.read_error());
  // Closing gives up the lock before the parsing and printing, so a slow output does not hold up a
  // node that wants to append.
  history.close();
  // No `since` is passed here, so every readable line is parsed in full and the report applies the
  // limit of days itself.
  const std::string report = history_report(read_history_lines(bytes), filter, clock.time());
  std::fwrite(report.data(), 1, report.size(), out);
  return 0;
}

}  // namespace rv
