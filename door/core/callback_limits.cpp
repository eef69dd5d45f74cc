// The door's side of the callback history: the limits applied before the verdicts, and
// the run's line once it has ended. A history that cannot be read, locked or written never
// stops a validation: the local screen and the activity log say so and the run goes on.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/append_entry.h"
#include "common/visible_text.h"
#include "door/core/door.h"
#include "door/history/history_count.h"
#include "door/history/history_file.h"
#include "door/history/history_line.h"
#include "door/history/history_window.h"
#include "door/history/run_process.h"
#include "door/line/modem_answers.h"

namespace rv {

namespace {

std::string times(int n) {
  return std::to_string(n) + (n == 1 ? " time" : " times");
}

}  // namespace

ProcessTable& Door::process_table() {
  return processes_ ? *processes_ : system_process_table();
}

std::string Door::new_run_id(std::int64_t start) {
  ProcessTable& table = process_table();
  const std::optional<ProcessIdentity> me = table.self();
  return format_run_id(start, me ? me->pid : ::getpid(), table.next_run_in_process(), me);
}

// Calendar time t as the history writes it: local time with its offset.
std::string Door::history_time(std::int64_t t) {
  std::tm local = platform_.clock.local_time(t);
  std::tm copy = local;
  const long offset = static_cast<long>(::timegm(&copy) - t);
  return iso_local_time(local, offset);
}

std::filesystem::path Door::history_path() {
  if (options_.history_file) return platform_.node_dir / *options_.history_file;
  return node_file(kHistoryFileName);
}

// The fields every line of this run shares: time, node and caller.
HistoryEntry Door::run_entry(HistoryKind kind) {
  HistoryEntry e;
  const std::int64_t now = platform_.clock.time();
  e.time = history_time(now);
  e.when = now;
  e.port = history_line_names(lines_, config_.port);
  e.node = history_node_.empty() ? history_node_name(platform_.node_dir) : history_node_;
  if (history_run_.id.empty()) history_run_.id = new_run_id(history_run_.started);
  e.run = history_run_.id;
  e.kind = kind;
  e.caller = std::string(text_of(caller_.name));
  return e;
}

void Door::history_failed(const std::filesystem::path& path, const char* what, int error) {
  if (history_run_.failure_reported) return;
  history_run_.failure_reported = true;
  const std::string reason = std::string(what) + " " + path.string() + ": " + error_text(error);
  platform_.screen.put("\r\nCallback history " + reason + "\r\n");
  log_outside_text("Callback history ", reason);
}

void Door::apply_callback_limits(const std::array<bool, 2>& offered) {
  history_run_.limit = {LimitHit::none, LimitHit::none};
  const bool number_on = options_.number_limit > 0, account_on = options_.account_limit > 0;
  if (!number_on && !account_on) return;
  if (!offered[0] && !offered[1]) return;

  const std::filesystem::path path = history_path();
  auto not_available = [&](int error, std::string_view step = "") {
    const std::string reason = path.string() + ": " + std::string(step) + error_text(error);
    platform_.screen.put("\r\nCallback history not available, limits not applied: " + reason +
                         "\r\n");
    log_outside_text("Callback history not available, limits not applied: ", reason);
  };
  HistoryFile file(*files_);
  if (!file.open(path, HistoryFile::Mode::append)) return not_available(errno);
  if (!file.readable()) return not_available(EACCES);
  Clock& lock_clock = history_lock_clock_ ? *history_lock_clock_ : platform_.clock;
  if (!file.lock(HistoryFile::Lock::exclusive, lock_clock, options_.history_lock_wait_ms))
    return not_available(errno);

  std::array<std::optional<PhoneKey>, 2> keys;
  for (std::size_t l = 0; l < 2; ++l)
    if (offered[l])
      keys[l] = PhoneKey{caller_.numbers[l].area, caller_.numbers[l].pref, caller_.numbers[l].suff};
  ProcessTable& table = process_table();
  const std::optional<ProcessIdentity> me = table.self();
  const std::int64_t now = platform_.clock.time();
  WindowRules rules;
  rules.now = now;
  rules.since = now - kLimitWindowS;
  rules.this_boot = me ? me->boot : "";
  // Only this caller's lines and these numbers'.
  rules.wanted = [&](std::string_view caller, std::string_view typed) {
    if (same_caller(caller, text_of(caller_.name))) return true;
    const std::optional<PhoneKey> key = phone_key(typed);
    for (const auto& k : keys)
      if (key && k && same_phone(*key, *k)) return true;
    return false;
  };
  const CountingWindow window = read_counting_window(
      [&](std::uint64_t at, char* into, std::size_t n) { return file.read_at(at, into, n); },
      file.size(), rules);
  if (file.read_error() != 0) return not_available(file.read_error(), "read failed: ");
  const RunOver over = [&](const std::string& run) {
    const std::optional<ProcessIdentity> process = run_process(run);
    return process && table.state(*process) == ProcessState::over;
  };

  // A run's holds stand for its possible call until the latest it can end: the caller's
  // time left (every wait for a key ends with it), then the door's own waits. A caller at
  // the local keyboard is never dialed: that run holds nothing.
  const bool may_dial = caller_.baud != 0;
  caller_now().update_time_left();
  const std::int64_t run_ends_by =
      now + (std::max<std::int64_t>(0, caller_now().time_left()) + 1) * 60 + kLongestRunWaitsS;
  const int account_calls = count_account_calls(window, text_of(caller_.name), now, over);
  std::string out;
  for (std::size_t l = 0; l < 2; ++l) {
    if (!offered[l]) continue;
    const int number_calls = count_number_calls(window, *keys[l], now, over);
    HistoryEntry e = run_entry(HistoryKind::hold);
    e.typed = std::string(text_of(caller_.numbers[l].typed));
    e.route = std::string(route_name(verdicts_.number_class[l]));
    if (number_on && number_calls >= options_.number_limit) {
      history_run_.limit[l] = LimitHit::number;
      history_run_.calls[l] = number_calls;
      e.kind = HistoryKind::limit;
      e.outcome = "limit reached";
      e.end = "number called " + times(number_calls) + " in 24 hours";
    } else if (account_on && account_calls >= options_.account_limit) {
      history_run_.limit[l] = LimitHit::account;
      history_run_.calls[l] = account_calls;
      e.kind = HistoryKind::limit;
      e.outcome = "limit reached";
      e.end = "account called back " + times(account_calls) + " in 24 hours";
    } else if (may_dial) {
      e.end = hold_end_field(history_time(run_ends_by));
    } else {
      continue;
    }
    if (l == 1 && offered[0] && one_number_twice(caller_))
      continue;  // the run's one entry for it is written
    out += format_history_line(e);
  }
  const bool appended = file.append(out);
  const int error = errno;
  file.close();  // the lock goes with it: held only for the read, the count and this write
  if (!appended) history_failed(path, "not written:", error);

  for (std::size_t l = 0; l < 2; ++l) {
    // One number given twice is shown once, as number 1: its line is logged once.
    if (l == 1 && offered[0] && one_number_twice(caller_)) continue;
    const std::string number = std::to_string(l + 1);
    if (history_run_.limit[l] == LimitHit::number) {
      log_outside_text("Callback limit: ", text_of(caller_.numbers[l].typed),
                       " called " + times(history_run_.calls[l]) + " in 24 hours, not offered");
    } else if (history_run_.limit[l] == LimitHit::account) {
      log_outside_text("Callback limit: ", text_of(caller_.name),
                       " called back " + times(history_run_.calls[l]) + " in 24 hours, number " +
                           number + " not offered");
    }
  }
}

void Door::note_dial_line(std::string_view dialed) {
  history_run_.dialed = std::string(dialed);
}

void Door::note_dial_answer() {
  history_run_.dial_answer = std::string(modem().last_answer());
}

std::string Door::dial_failure_text() const {
  if (history_run_.dialed.empty()) return "nothing dialed";
  const std::string& answer = history_run_.dial_answer;
  const std::optional<std::string_view> word = dial_result(answer);
  if (word == "CONNECT") return "CONNECT, then no carrier";
  if (word) return std::string(*word);
  if (is_progress_answer(answer)) return "still ringing";
  return "no result code (" + visible_text(trimmed_answer(answer)) + ")";
}

void Door::record_run_end(const RunEnd& end) {
  if (!history_run_.caller_read || history_run_.written) return;
  history_run_.written = true;
  HistoryEntry e = run_entry(HistoryKind::call);
  bool picked_limit = false, picked_no_dial = false;
  if (history_run_.number_chosen) {
    const auto n = static_cast<std::size_t>(verdicts_.chosen_number);
    e.typed = std::string(text_of(caller_.numbers[n].typed));
    e.route = history_run_.route;
    e.dialed = history_run_.dialed;
  } else if (end.why == EndReason::number_refused && history_run_.refused_pick) {
    const std::size_t n = *history_run_.refused_pick;
    e.typed = std::string(text_of(caller_.numbers[n].typed));
    e.route = std::string(route_name(verdicts_.number_class[n]));
    picked_limit = history_run_.limit[n] != LimitHit::none;
    picked_no_dial = verdicts_.no_dial[n][0] != '\0';
  }
  const bool busy = history_run_.dial_answer.find("BUSY") != std::string::npos;
  e.outcome = std::string(history_outcome(end.why, busy, picked_limit, picked_no_dial));
  e.end = std::string(to_string(end.why));
  if (end.why == EndReason::no_carrier_on_callback || end.why == EndReason::pcp_no_answer)
    e.end += ": " + dial_failure_text();
  if (!history_run_.upgrade_note.empty()) e.end += "; " + history_run_.upgrade_note;

  const std::filesystem::path path = history_path();
  // One write under a short lock, the line whole or not at all; without the lock the line
  // still goes out, so no attempt goes unrecorded.
  Clock& lock_clock = history_lock_clock_ ? *history_lock_clock_ : stoppable_clock_.inner();
  const AppendResult appended = append_entry(path, format_history_line(e), "\n", *files_,
                                             lock_clock, 0660, AppendTo::regular_file);
  if (!appended.ok()) history_failed(path, "not written:", appended.error);
}

}  // namespace rv
