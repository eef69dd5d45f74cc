// The part of the history the limits count, read from its end back: every line of the last
// 24 hours however much lies after it, each line counted no later than now nor than a later
// line of this machine's boot, the read ended by such a line dated before the window, and
// the holds of runs that are over left out.
#include "door/history/history_window.h"

#include <gtest/gtest.h>

#include <map>

#include "door/history/history_count.h"
#include "door/history/run_process.h"

namespace rv::test {
namespace {

const std::int64_t kNow = *parse_iso_time("2026-12-22T20:05:00+00:00");
constexpr std::int64_t kHour = 3600, kDay = 24 * kHour;
const std::string kThisBoot = "6f1c2b3e-8c1d-4c55-9d1e-0b7a44d6e1f2";
const std::string kOtherBoot = "0a0b0c0d-1111-2222-3333-444455556666";

std::string utc(std::int64_t t) {
  const auto tt = static_cast<std::time_t>(t);
  std::tm tm{};
  ::gmtime_r(&tt, &tm);
  return iso_local_time(tm, 0);
}

// The run identifier of a process of `boot`.
std::string run_of(const std::string& boot, std::int64_t pid) {
  return format_run_id(kNow - kHour, pid, 1, ProcessIdentity{boot, 4026531836, pid, 1000});
}

std::string line(HistoryKind kind, std::int64_t when, const std::string& typed,
                 const std::string& run, const std::string& end = "") {
  HistoryEntry e;
  e.time = utc(when);
  e.port = "COM2";
  e.node = "node2";
  e.run = run;
  e.kind = kind;
  e.caller = "Bob";
  e.typed = typed;
  e.dialed = kind == HistoryKind::call ? typed : "";
  e.route = "local";
  e.outcome = kind == HistoryKind::call ? "no carrier" : "";
  e.end = end;
  return format_history_line(e);
}

std::string ended_before_dialing(std::int64_t when, const std::string& run) {
  std::string l = line(HistoryKind::call, when, "555-1234", run);
  const std::string dialed = "|555-1234|555-1234|";
  return l.replace(l.find(dialed), dialed.size(), "|555-1234||");
}

std::string call(std::int64_t when, const std::string& run = "r") {
  return line(HistoryKind::call, when, "555-1234", run);
}

WindowRules day_rules(std::int64_t now = kNow) {
  WindowRules r;
  r.now = now;
  r.since = now - kDay;
  r.this_boot = kThisBoot;
  return r;
}

int calls_to_her(std::string_view bytes, std::int64_t now = kNow) {
  return count_number_calls(counting_window_of(bytes, day_rules(now)), *phone_key("555-1234"), now);
}

std::string three_recent_calls() {
  return call(kNow - 3 * kHour, "r1") + call(kNow - 2 * kHour, "r2") + call(kNow - kHour, "r3");
}

TEST(HistoryWindow, ReadBackwardsItFindsTheLinesTheForwardReaderFinds) {
  const std::string one = call(kNow, "r1"), two = call(kNow, "r2");
  const std::string long_name = line(HistoryKind::call, kNow, std::string(3000, '5'), "r3");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"no line end at all", one.substr(0, one.size() - 1)},
      {"a last piece without its line end", one + two.substr(0, 40)},
      {"CR LF", one.substr(0, one.size() - 1) + "\r\n" + two},
      {"lines across the 64 KiB blocks",
       [&] {
         std::string b;
         while (b.size() < 300 * 1024) b += one + long_name + two;
         return b;
       }()},
      {"a line too long to be one, then whole lines",
       std::string(5000, 'x') + "\n" + one + std::string(70000, 'y') + "\n" + two},
      {"a first line without anything before it", two + one},
  };
  for (const Case& c : cases) {
    WindowRules all = day_rules();
    all.since = std::numeric_limits<std::int64_t>::min();
    const CountingWindow w = counting_window_of(c.bytes, all);
    const std::vector<HistoryEntry> forward = read_history_lines(c.bytes);
    ASSERT_EQ(w.lines.size(), forward.size()) << c.name;
    for (std::size_t i = 0; i < forward.size(); ++i)
      EXPECT_EQ(format_history_line(w.lines[i].entry), format_history_line(forward[i])) << c.name;
    EXPECT_FALSE(w.cut_short) << c.name;
  }
}

// Three calls of the last hours, then 5 MB appended after them: older-looking lines of a
// node whose clock is slow, or bytes without a line end. All three still count.
TEST(HistoryWindow, EveryLineOfTheLastDayCountsHoweverMuchFollowsIt) {
  std::string slow_clock;
  while (slow_clock.size() < (5u << 20))
    slow_clock += line(HistoryKind::call, kNow - 3 * kDay, "555-9999", "slow");
  const std::string no_line_end(5u << 20, 'z');
  for (const std::string& after : {slow_clock, no_line_end + "\n", no_line_end}) {
    EXPECT_EQ(calls_to_her(three_recent_calls() + after), 3) << after.size();
  }
}

// A line dated after the moment of counting counts as a line of now; once this machine has
// written after it, as a line of that moment at most.
TEST(HistoryWindow, ALineDatedInTheFutureCountsAtMostAsALineOfNow) {
  const std::string mine_25_hours_ago =
      line(HistoryKind::limit, kNow - 25 * kHour, "555-0000", run_of(kThisBoot, 42));
  const std::string mine_an_hour_ago =
      line(HistoryKind::limit, kNow - kHour, "555-0000", run_of(kThisBoot, 42));
  const std::string other_boot_25_hours_ago =
      line(HistoryKind::limit, kNow - 25 * kHour, "555-0000", run_of(kOtherBoot, 42));
  for (std::int64_t ahead : {2 * kHour, 30 * kDay, 400 * kDay}) {
    const std::string future = call(kNow + ahead, "f1") + call(kNow + ahead, "f2");
    // Nothing after them: they count now, each as a line of now.
    const CountingWindow alone = counting_window_of(future, day_rules());
    ASSERT_EQ(alone.lines.size(), 2u);
    EXPECT_EQ(alone.lines[0].at, kNow);
    // This machine wrote after them 25 hours ago: they are older than that, and out.
    EXPECT_EQ(calls_to_her(future + mine_25_hours_ago), 0) << ahead;
    // An hour ago: they count as lines of an hour ago, until 23 hours from now.
    EXPECT_EQ(calls_to_her(future + mine_an_hour_ago), 2) << ahead;
    EXPECT_EQ(calls_to_her(future + mine_an_hour_ago, kNow + 23 * kHour + 1), 0) << ahead;
    // Another machine's clock proves nothing: they still count.
    EXPECT_EQ(calls_to_her(future + other_boot_25_hours_ago), 2) << ahead;
  }
}

// The read ends at a line of this machine's boot dated before the window: every line before
// it was written earlier still. Another clock's old-looking lines never end it.
TEST(HistoryWindow, TheReadEndsAtALineOfThisBootOlderThanTheWindow) {
  std::string old_part;
  while (old_part.size() < (1u << 20)) old_part += call(kNow - 3 * kDay, "old");
  const std::string mine_two_days_ago =
      line(HistoryKind::limit, kNow - 2 * kDay, "555-0000", run_of(kThisBoot, 42));
  const std::string theirs_two_days_ago =
      line(HistoryKind::limit, kNow - 2 * kDay, "555-0000", run_of(kOtherBoot, 42));
  // Even a line dated today before it is out: it was written before a line of two days ago.
  const std::string before = call(kNow - kHour, "misdated") + old_part;
  const std::string recent = three_recent_calls();

  const CountingWindow ended = counting_window_of(before + mine_two_days_ago + recent, day_rules());
  EXPECT_LT(ended.bytes_read, 128u * 1024) << "read back to the line, not the whole file";
  EXPECT_FALSE(ended.cut_short);
  EXPECT_EQ(count_number_calls(ended, *phone_key("555-1234"), kNow), 3);

  const CountingWindow went_on =
      counting_window_of(before + theirs_two_days_ago + recent, day_rules());
  EXPECT_GT(went_on.bytes_read, 1u << 20);
  EXPECT_EQ(count_number_calls(went_on, *phone_key("555-1234"), kNow), 4);

  // The bound: no more than most_bytes are read, and the window says it was cut short.
  WindowRules small = day_rules();
  small.most_bytes = 64 * 1024;
  const CountingWindow cut = counting_window_of(before + theirs_two_days_ago + recent, small);
  EXPECT_EQ(cut.bytes_read, 64u * 1024);
  EXPECT_TRUE(cut.cut_short);
  EXPECT_EQ(count_number_calls(cut, *phone_key("555-1234"), kNow), 3);
}

// A hold counts while its run may be under way: until its run's call line, the end it
// names, or its process known to be over.
TEST(HistoryHold, CountsOnlyWhileItsRunMayBeUnderWay) {
  const std::string alive = run_of(kThisBoot, 100), gone = run_of(kThisBoot, 200),
                    elsewhere = run_of(kOtherBoot, 300);
  const std::map<std::string, bool> over = {{alive, false}, {gone, true}, {elsewhere, false}};
  const RunOver is_over = [&](const std::string& run) {
    const auto found = over.find(run);
    return found != over.end() && found->second;
  };
  auto hold = [](std::int64_t when, const std::string& run, std::optional<std::int64_t> until) {
    return line(HistoryKind::hold, when, "555-1234", run, until ? hold_end_field(utc(*until)) : "");
  };
  struct Case {
    const char* name;
    std::string history;
    int counted;
  };
  const std::vector<Case> cases = {
      {"its process is there", hold(kNow - 2 * kHour, alive, kNow + kHour), 1},
      {"its process is over", hold(kNow - 2 * kHour, gone, kNow + kHour), 0},
      {"another machine's, before its end", hold(kNow - 2 * kHour, elsewhere, kNow + kHour), 1},
      {"another machine's, past its end", hold(kNow - 2 * kHour, elsewhere, kNow - 1), 0},
      {"past its end, its process still there", hold(kNow - 3 * kHour, alive, kNow - kHour), 0},
      {"its run's call line followed (it ended before dialing)",
       hold(kNow - 2 * kHour, elsewhere, kNow + kHour) +
           ended_before_dialing(kNow - kHour, elsewhere),
       0},
      {"an earlier version's hold, half an hour old", hold(kNow - kHour / 2, "old-run", {}), 1},
      {"an earlier version's hold, 2.5 hours old", hold(kNow - 5 * kHour / 2, "old-run", {}), 0},
      {"dated 3 days ahead, its process over", hold(kNow + 3 * kDay, gone, kNow + 3 * kDay + kHour),
       0},
      {"dated 3 days ahead, this machine wrote 2 hours ago",
       hold(kNow + 3 * kDay, elsewhere, kNow + 3 * kDay + kHour) +
           line(HistoryKind::limit, kNow - 2 * kHour, "555-0000", alive),
       0},
  };
  for (const Case& c : cases) {
    const CountingWindow w = counting_window_of(c.history, day_rules());
    EXPECT_EQ(count_number_calls(w, *phone_key("555-1234"), kNow, is_over), c.counted) << c.name;
    EXPECT_EQ(count_account_calls(w, "bob", kNow, is_over), c.counted) << c.name;
  }
}

}  // namespace
}  // namespace rv::test
