// The callback limits over whole runs: the calls of the last 24 hours in the shared
// history, counted per number and per account, refuse a number with its own red row, a
// log line and a history line; the options change and turn off the limits; a history that
// cannot be had leaves the limits unapplied and says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "door/history/history_count.h"
#include "door/history/run_process.h"
#include "support/faulty_file_ops.h"
#include "support/history_world.h"

namespace rv::test {
namespace {

const std::int64_t kStart = VirtualClock::at(2026, 12, 22, 20, 5);

std::string colour(int fg) {
  return "\033[1m\033[" + std::to_string(fg) + "m\033[40m";
}
const std::string kOverNumber = " has been called too often today. Try again tomorrow.\n\r\n\r";
const std::string kOverAccount =
    " is not called: your account had its callbacks today. Try again tomorrow.\n\r\n\r";
const std::string kLongDistance =
    " is Long Distance & the BBS will hangup after validation.\n\r\n\r";

// Ada's home number is local, her data number long distance (offered: ld = 1).
struct LimitWorld : CallbackWorld {
  explicit LimitWorld(std::string earlier = "") : CallbackWorld(kStart) {
    node.config.ld = 1;
    dir.write("RELLAVOX.HIS", earlier);
  }
  bool offered_only_the_second() const {
    return caller.received().find("Select number for callback? (2, Q to Quit)") !=
           std::string::npos;
  }
  bool offered_both() const {
    return caller.received().find("Select number for callback? (1, 2, Q to Quit)") !=
           std::string::npos;
  }
};

// This machine's processes as a test lays them out: this one, and others by number.
struct Processes : ProcessTable {
  ProcessIdentity me{"6f1c2b3e-8c1d-4c55-9d1e-0b7a44d6e1f2", 4026531836, 4242, 1000};
  std::map<std::int64_t, ProcessState> others;
  std::optional<ProcessIdentity> self() override { return me; }
  ProcessState state(const ProcessIdentity& p) override {
    if (p.boot != me.boot || p.pid_ns != me.pid_ns) return ProcessState::unknown;
    const auto found = others.find(p.pid);
    return found == others.end() ? ProcessState::unknown : found->second;
  }
  // The identifier of a run of process `pid` on this machine.
  std::string run(std::int64_t pid) const {
    return format_run_id(kStart - 3600, pid, 1, ProcessIdentity{me.boot, me.pid_ns, pid, 77});
  }
};

// A run's identifier counts it among the runs begun through the process table it is given:
// runs given tables of their own are each the first, in whatever order they run; a run
// given a table used before is the next.
TEST(HistoryRunId, CountsTheRunsOfTheProcessTableTheRunIsGiven) {
  const auto run_of = [](Processes& processes) {
    LimitWorld w;
    w.setup().processes = &processes;
    w.caller_calls_in("Q");
    w.run();
    const auto calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
    return calls.empty() ? std::string("(no call line)") : calls[0].run;
  };
  Processes first, second;
  const auto id = [&](const Processes& p, int n) {
    return format_run_id(kStart, p.me.pid, n, p.me);
  };
  EXPECT_EQ(run_of(second), id(second, 1));
  EXPECT_EQ(run_of(first), id(first, 1));
  EXPECT_EQ(run_of(first), id(first, 2));
}

std::string three_calls_to_her_home_number(double hours_ago = 1) {
  return earlier_call(kStart, hours_ago + 2, "Bob", "(217) 555-1234", "r1") +
         earlier_call(kStart, hours_ago + 1, "Carol", "555-1234", "r2") +
         earlier_call(kStart, hours_ago, "Dave", "1-217-555-1234", "r3");
}

TEST(HistoryLimit, AFourthCallToOneNumberIsRefusedTheOtherNumberStillOffered) {
  LimitWorld w(three_calls_to_her_home_number());
  w.caller_calls_in("2");
  w.caller_answers_at("1-312-555-9876");
  w.caller_types_the_password();
  w.run();
  EXPECT_EQ(w.why(), EndReason::validated);
  EXPECT_NE(w.caller.received().find(colour(37) + "<1>  217-555-1234" + colour(31) + kOverNumber +
                                     colour(37) + "<2>  312-555-9876" + colour(33) + kLongDistance),
            std::string::npos)
      << w.caller.received();
  EXPECT_TRUE(w.offered_only_the_second());
  EXPECT_EQ(w.log(),
            "Callback limit: 217-555-1234 called 3 times in 24 hours, not offered\r\n"
            "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n");

  const std::vector<HistoryEntry> all = history_of(w.dir);
  const auto limits = lines_of_kind(all, HistoryKind::limit);
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0].typed, "217-555-1234");
  EXPECT_EQ(limits[0].dialed, "");
  EXPECT_EQ(limits[0].outcome, "limit reached");
  EXPECT_EQ(limits[0].end, "number called 3 times in 24 hours");
  const auto calls = lines_of_kind(all, HistoryKind::call);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].typed, "312-555-9876");
  EXPECT_EQ(calls[3].outcome, "validated");
}

TEST(HistoryLimit, PickingTheRefusedNumberAnywayEndsWithoutACall) {
  LimitWorld w(three_calls_to_her_home_number());
  w.caller_calls_in("1");
  w.run();
  EXPECT_EQ(w.why(), EndReason::number_refused);
  EXPECT_TRUE(w.modem_lines().empty());
  const auto calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].typed, "217-555-1234");
  EXPECT_EQ(calls[3].outcome, "limit reached");
}

TEST(HistoryLimit, WhatDoesNotCount) {
  struct Case {
    const char* name;
    std::string earlier;
  };
  const std::vector<Case> cases = {
      {"older than 24 hours", three_calls_to_her_home_number(22.5)},
      {"ended before dialing", earlier_call(kStart, 3, "Bob", "217-555-1234", "r1", "") +
                                   earlier_call(kStart, 2, "Bob", "217-555-1234", "r2", "") +
                                   earlier_call(kStart, 1, "Bob", "217-555-1234", "r3", "")},
      {"other area code, same exchange and line",
       earlier_call(kStart, 3, "Bob", "404-555-1234", "r1") +
           earlier_call(kStart, 2, "Bob", "404-555-1234", "r2") +
           earlier_call(kStart, 1, "Bob", "404-555-1234", "r3")},
      {"two calls only", earlier_call(kStart, 3, "Bob", "555-1234", "r1") +
                             earlier_call(kStart, 2, "Bob", "555-1234", "r2")},
      {"lines that are not whole or not understood",
       "RVH1|garbage\n" + three_calls_to_her_home_number().substr(1)},
  };
  for (const Case& c : cases) {
    LimitWorld w(c.earlier);
    w.caller_calls_in("Q");
    w.run();
    EXPECT_TRUE(w.offered_both()) << c.name << "\n" << w.caller.received();
    EXPECT_EQ(w.log(), "") << c.name;
  }
}

TEST(HistoryLimit, AnAccountOverItsLimitIsRefusedEveryNumber) {
  // Three callbacks of her account, in another letter case, to other numbers.
  LimitWorld w(earlier_call(kStart, 5, "ADA LOVELACE", "555-1111", "r1", "555-1111") +
               earlier_call(kStart, 4, "ada lovelace", "555-2222", "r2", "555-2222") +
               earlier_call(kStart, 3, "Ada Lovelace", "555-3333", "r3", "555-3333"));
  w.caller_calls_in("Q");
  w.run();
  EXPECT_NE(w.caller.received().find(colour(37) + "<1>  217-555-1234" + colour(31) + kOverAccount +
                                     colour(37) + "<2>  312-555-9876" + colour(31) + kOverAccount +
                                     colour(37) + "\r\n\rSelect number for callback? (Q to Quit)"),
            std::string::npos)
      << w.caller.received();
  EXPECT_EQ(
      w.log(),
      "Callback limit: Ada Lovelace called back 3 times in 24 hours, number 1 not offered\r\n"
      "Callback limit: Ada Lovelace called back 3 times in 24 hours, number 2 not offered\r\n");
  const auto limits = lines_of_kind(history_of(w.dir), HistoryKind::limit);
  ASSERT_EQ(limits.size(), 2u);
  EXPECT_EQ(limits[1].end, "account called back 3 times in 24 hours");
}

TEST(HistoryLimit, TheOptionsChangeAndTurnOffTheLimits) {
  struct Case {
    int number_limit, account_limit;
    bool both_offered;
  };
  // One call to her home number, by her account.
  const std::string one_call = earlier_call(kStart, 1, "Ada Lovelace", "217-555-1234", "r1");
  for (const Case& c : std::vector<Case>{{1, 0, false},
                                         {2, 2, true},
                                         {0, 1, false},  // the account limit refuses both
                                         {0, 0, true}}) {
    LimitWorld w(one_call);
    w.setup().options.number_limit = c.number_limit;
    w.setup().options.account_limit = c.account_limit;
    w.caller_calls_in("Q");
    w.run();
    EXPECT_EQ(w.offered_both(), c.both_offered) << c.number_limit << " " << c.account_limit;
  }
  // Both limits off: the history is not even read before the verdicts.
  LimitWorld w(three_calls_to_her_home_number() + three_calls_to_her_home_number());
  w.setup().options.number_limit = 0;
  w.setup().options.account_limit = 0;
  w.caller_calls_in("Q");
  w.run();
  EXPECT_TRUE(w.offered_both());
  EXPECT_TRUE(lines_of_kind(history_of(w.dir), HistoryKind::hold).empty());
}

// A run under way on another node has written its hold line and not yet its call line:
// it counts, so a limit of one lets only one of two simultaneous runs call.
TEST(HistoryLimit, AHoldOfARunUnderWayCountsUntilItsCallLine) {
  HistoryEntry hold;
  hold.time = "2026-12-22T20:04:00+00:00";
  hold.when = *parse_iso_time(hold.time);
  hold.port = "COM2";
  hold.node = "node2";
  hold.run = "other-run";
  hold.kind = HistoryKind::hold;
  hold.caller = "Bob";
  hold.typed = "217-555-1234";
  hold.route = "local";
  const std::string held = format_history_line(hold);
  {
    LimitWorld w(held);
    w.setup().options.number_limit = 1;
    w.caller_calls_in("Q");
    w.run();
    EXPECT_TRUE(w.offered_only_the_second()) << w.caller.received();
  }
  {
    // A hold older than any run lasts, without its run's line (that node was switched off
    // mid-run): it no longer counts.
    HistoryEntry stale = hold;
    stale.time = "2026-12-22T16:04:00+00:00";
    stale.when = *parse_iso_time(stale.time);
    LimitWorld w(format_history_line(stale));
    w.setup().options.number_limit = 1;
    w.caller_calls_in("Q");
    w.run();
    EXPECT_TRUE(w.offered_both()) << w.caller.received();
  }
  {
    // The other run ended before dialing: its hold no longer counts.
    LimitWorld w(held + earlier_call(kStart, 0.01, "Bob", "217-555-1234", "other-run", ""));
    w.setup().options.number_limit = 1;
    w.caller_calls_in("Q");
    w.run();
    EXPECT_TRUE(w.offered_both()) << w.caller.received();
  }
}

// A run holds each number it may offer, in the step of its count, before its own line.
TEST(HistoryLimit, ARunHoldsItsNumbersThenWritesItsLine) {
  LimitWorld w;
  w.caller_calls_in("Q");
  w.run();
  const auto all = history_of(w.dir);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].kind, HistoryKind::hold);
  EXPECT_EQ(all[0].typed, "217-555-1234");
  EXPECT_EQ(all[0].route, "local");
  EXPECT_EQ(all[1].kind, HistoryKind::hold);
  EXPECT_EQ(all[1].typed, "312-555-9876");
  EXPECT_EQ(all[1].route, "long distance");
  EXPECT_EQ(all[2].kind, HistoryKind::call);
  EXPECT_EQ(all[0].run, all[2].run);
  EXPECT_EQ(all[1].run, all[2].run);
}

// One number written as both (Synchronet's one phone field): one entry for it per run,
// whether it is held or refused, one log line when it is refused, and the runs it counts
// stay runs.
TEST(HistoryLimit, OneNumberGivenTwiceIsWrittenOnce) {
  std::size_t (*count)(const std::string&, const std::string&) = [](const std::string& text,
                                                                    const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  };
  struct Case {
    std::string earlier;
    const char* entry;  // the run's entry for the number, as the file holds it
    const char* log;
  };
  for (const Case& c :
       {Case{"", "|hold|Ada Lovelace|217-555-1234|", ""},
        Case{three_calls_to_her_home_number(), "|limit|Ada Lovelace|217-555-1234|",
             "Callback limit: 217-555-1234 called 3 times in 24 hours, not offered\r\n"},
        Case{earlier_call(kStart, 5, "Ada Lovelace", "555-1111", "r1", "555-1111") +
                 earlier_call(kStart, 4, "Ada Lovelace", "555-2222", "r2", "555-2222") +
                 earlier_call(kStart, 3, "Ada Lovelace", "555-3333", "r3", "555-3333"),
             "|limit|Ada Lovelace|217-555-1234|",
             "Callback limit: Ada Lovelace called back 3 times in 24 hours, number 1 not "
             "offered\r\n"}}) {
    LimitWorld w(c.earlier);
    w.node.drop.user.data_phone = w.node.drop.user.home_phone;
    w.caller_calls_in("Q");
    w.run();
    const std::string file = w.dir.read("RELLAVOX.HIS");
    EXPECT_EQ(count(file, c.entry), 1u) << file;
    EXPECT_EQ(count(file, "|hold|") + count(file, "|limit|"), 1u) << file;
    EXPECT_EQ(history_of(w.dir).back().kind, HistoryKind::call);
    EXPECT_EQ(w.log(), c.log);
  }
}

// Another node's lock on the history, released once the door has said it gave up on it.

struct LockHeldElsewhere : ScreenObserver {
  LockHeldElsewhere(Screen& s, const std::filesystem::path& path) : screen(s) {
    fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
    screen.set_observer(this);
  }
  ~LockHeldElsewhere() override {
    screen.set_observer(nullptr);
    if (fd >= 0) ::close(fd);
  }
  void screen_changed() override {
    if (fd >= 0 &&
        screen.text(1, 1, 80, 25).find("Callback history not available") != std::string::npos) {
      ::close(fd);
      fd = -1;
    }
  }
  Screen& screen;
  int fd = -1;
  bool held = false;
};

TEST(HistoryLimit, ALockHeldElsewhereLeavesTheLimitsUnappliedAndSaysSo) {
  LimitWorld w(three_calls_to_her_home_number());
  // Another node holds the history's lock for longer than the door waits.
  LockHeldElsewhere other(w.screen, w.dir.path() / "RELLAVOX.HIS");
  ASSERT_TRUE(other.held);
  w.caller_calls_in("Q");
  w.run();
  EXPECT_TRUE(w.offered_both());
  const std::string reason =
      (w.dir.path() / "RELLAVOX.HIS").string() + ": " + std::strerror(EAGAIN);
  EXPECT_EQ(w.log(), "Callback history not available, limits not applied: " + reason + "\r\n");
  EXPECT_NE(w.screen.text(1, 1, 80, 25).find("Callback history not available"), std::string::npos);
  // Its line still goes out when the run ends (the lock is free by then).
  EXPECT_EQ(lines_of_kind(history_of(w.dir), HistoryKind::call).size(), 4u);
}

// A read of the history that fails (an I/O error at any of its blocks) is no history with
// fewer calls: the limits are not applied on a part, and the sysop is told why.
TEST(HistoryLimit, AHistoryThatCannotBeReadLeavesTheLimitsUnappliedAndSaysSo) {
  struct Case {
    FileCall call;
    int nth;  // counted on the history's own calls (its open makes one fstat)
    int error;
    const char* told;
  };
  for (const Case& c :
       std::vector<Case>{{FileCall::read, 1, EIO, "Input/output error"},
                         {FileCall::read, 2, EIO, "Input/output error"},
                         {FileCall::fstat, 2, EOVERFLOW, std::strerror(EOVERFLOW)}}) {
    // Her home number has had its three calls, behind more than one block of other lines.
    std::string earlier = three_calls_to_her_home_number(3);
    for (int i = 0; i < 800; ++i)
      earlier += earlier_call(kStart, 2, "Eve", "404-555-0000", "e" + std::to_string(i));
    LimitWorld w(earlier);
    auto faulty = std::make_unique<FaultyFileOps>();
    faulty->only_for("RELLAVOX.HIS").fail(c.call, c.nth, c.error);
    w.setup().files = faulty.get();
    w.files = std::move(faulty);
    w.caller_calls_in("Q");
    w.run();
    EXPECT_TRUE(w.offered_both()) << c.nth;
    const std::string told = "Callback history not available, limits not applied: " +
                             (w.dir.path() / "RELLAVOX.HIS").string() + ": read failed: " + c.told;
    EXPECT_EQ(w.log(), told + "\r\n") << c.nth;
    EXPECT_NE(w.screen.text(1, 1, 80, 25).find("Callback history not available"),
              std::string::npos);
    // No hold is written on a count that was not made; the run's own line still goes out.
    const std::vector<HistoryEntry> all = history_of(w.dir);
    EXPECT_TRUE(lines_of_kind(all, HistoryKind::hold).empty());
    EXPECT_EQ(lines_of_kind(all, HistoryKind::call).size(), 804u);
  }
}

TEST(HistoryLimit, AHistoryThatCannotBeWrittenNeverStopsAValidation) {
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
    bool disk_full = false;  // every write into the history finds the disk full
    bool fifo = false;       // a FIFO nobody reads is in the history's place
  };
  for (const Case& c : std::vector<Case>{
           {"no such directory", "gone/RELLAVOX.HIS", std::strerror(ENOENT)},
           {"a device in its place", "/dev/full", "Is a device, not a regular file"},
           {"a full disk", "RELLAVOX.HIS", std::strerror(ENOSPC), true},
           {"a FIFO in its place", "RELLAVOX.HIS", "Is a FIFO, not a regular file", false, true}}) {
    CallbackWorld w;
    w.setup().options.history_file = c.path;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo((w.dir / c.path).c_str(), 0600), 0);
    }
    if (c.disk_full) {
      auto full = std::make_unique<FaultyFileOps>();
      full->only_for("RELLAVOX.HIS").fail(FileCall::write, 0, ENOSPC);
      w.setup().files = full.get();
      w.files = std::move(full);
    }
    w.caller_calls_in("1");
    w.caller_answers_at("555-1234");
    w.caller_types_the_password();
    w.run();
    EXPECT_EQ(w.why(), EndReason::validated) << c.name;
    EXPECT_EQ(w.changed_drop_bytes(), (std::vector<std::size_t>{361, 373})) << c.name;
    const std::filesystem::path shown =
        c.path.starts_with("/") ? std::filesystem::path(c.path) : w.dir.path() / c.path;
    const std::string log = w.log();
    EXPECT_NE(log.find("Validation successful, access upgraded.\r\n"), std::string::npos);
    const std::string told =
        c.disk_full ? "Callback history not written: " + shown.string() + ": " + c.reason
                    : "Callback history not available, limits not applied: " + shown.string() +
                          ": " + c.reason;
    EXPECT_EQ(log.substr(0, told.size()), told) << c.name << "\n" << log;
  }
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

std::string at_time(std::int64_t t) {
  const auto tt = static_cast<std::time_t>(t);
  std::tm tm{};
  ::gmtime_r(&tt, &tm);
  return iso_local_time(tm, 0);
}

// Another node's run on this machine held her home number 2.5 hours ago, until well after
// now, and never wrote its call line: killed, or stopped twice, or its disk full.
std::string a_hold_of_process(std::int64_t pid, const Processes& processes) {
  HistoryEntry hold;
  hold.when = kStart - 9000;
  hold.time = at_time(hold.when);
  hold.port = "COM2";
  hold.node = "node2";
  hold.run = processes.run(pid);
  hold.kind = HistoryKind::hold;
  hold.caller = "Bob";
  hold.typed = "217-555-1234";
  hold.route = "local";
  hold.end = hold_end_field(at_time(kStart + 3600));
  return format_history_line(hold);
}

// Two calls to her home number and such a hold: with a limit of three the number is
// refused only while the hold's run may still be under way.
TEST(HistoryLimit, AHoldStopsCountingOnceItsProcessIsOver) {
  struct Case {
    const char* name;
    ProcessState state;
    bool refused;
  };
  for (const Case& c : std::vector<Case>{{"its process is gone", ProcessState::over, false},
                                         {"its process still runs", ProcessState::running, true},
                                         {"cannot be told", ProcessState::unknown, true}}) {
    Processes processes;
    processes.others[777] = c.state;
    LimitWorld w(earlier_call(kStart, 2, "Carol", "555-1234", "r1") +
                 earlier_call(kStart, 1, "Dave", "217-555-1234", "r2") +
                 a_hold_of_process(777, processes));
    w.setup().processes = &processes;
    w.caller_calls_in("Q");
    w.run();
    EXPECT_EQ(w.offered_only_the_second(), c.refused) << c.name << "\n" << w.caller.received();
    EXPECT_EQ(w.offered_both(), !c.refused) << c.name;
  }
}

// The run's holds name its process and the latest it can end: the caller's time left, then
// an hour of the door's own waits.
TEST(HistoryLimit, AHoldNamesItsProcessAndTheLatestItsRunEnds) {
  Processes processes;
  LimitWorld w;
  w.setup().processes = &processes;
  w.caller_calls_in("Q");
  w.run();
  const auto holds = lines_of_kind(history_of(w.dir), HistoryKind::hold);
  ASSERT_EQ(holds.size(), 2u);
  for (const HistoryEntry& h : holds) {
    const std::optional<ProcessIdentity> p = run_process(h.run);
    ASSERT_TRUE(p) << h.run;
    EXPECT_EQ(p->boot, processes.me.boot);
    EXPECT_EQ(p->pid, processes.me.pid);
    EXPECT_EQ(p->started, processes.me.started);
    // She logged in at 20:01 with 60 minutes: at 20:MM she has 61 - MM left.
    const int minute = std::stoi(h.time.substr(14, 2));
    const std::optional<std::int64_t> until = hold_until(h);
    ASSERT_TRUE(until) << h.end;
    EXPECT_EQ(*until - h.when, (61 - minute + 1) * 60 + 3600) << h.end;
  }
}

// Holds and limits only for numbers the run offers: her data number is long distance and
// the BBS calls none, so it gets no hold and no limit line, however often it was called; a
// caller at the local keyboard is dialed by no run, and holds nothing.
TEST(HistoryLimit, OnlyANumberTheRunMayDialIsHeld) {
  const std::string data_number_called =
      earlier_call(kStart, 3, "Bob", "312-555-9876", "r1", "1-312-555-9876") +
      earlier_call(kStart, 2, "Bob", "312-555-9876", "r2", "1-312-555-9876") +
      earlier_call(kStart, 1, "Bob", "312-555-9876", "r3", "1-312-555-9876");
  {
    LimitWorld w(data_number_called);
    w.node.config.ld = 0;
    w.caller_calls_in("Q");
    w.run();
    EXPECT_NE(w.caller.received().find("Select number for callback? (1, Q to Quit)"),
              std::string::npos);
    const auto all = history_of(w.dir);
    const auto holds = lines_of_kind(all, HistoryKind::hold);
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].typed, "217-555-1234");
    EXPECT_TRUE(lines_of_kind(all, HistoryKind::limit).empty());
    EXPECT_EQ(w.log(), "");
  }
  {
    LimitWorld w;
    w.node.drop.baud = 0;
    w.keyboard.type("Q");
    w.run();
    EXPECT_TRUE(lines_of_kind(history_of(w.dir), HistoryKind::hold).empty());
    EXPECT_EQ(lines_of_kind(history_of(w.dir), HistoryKind::call).size(), 1u);
  }
}

// Calls dated in the future (a node whose clock was wrong) count as calls of now; once this
// machine has written after them, they are older than that line.
TEST(HistoryLimit, CallsDatedInTheFutureCountNoLaterThanThisMachinesNextLine) {
  Processes processes;
  auto ahead = [](double days, const char* run) {
    return earlier_call(kStart, -24 * days, "Bob", "217-555-1234", run);
  };
  HistoryEntry mine;
  mine.when = kStart - 25 * 3600;
  mine.time = at_time(mine.when);
  mine.port = "COM1";
  mine.node = "node1";
  mine.run = processes.run(processes.me.pid + 1);
  mine.caller = "Eve";
  mine.typed = "555-7777";
  mine.dialed = "555-7777";
  mine.outcome = "validated";
  const std::string future = ahead(1.0 / 12, "f1") + ahead(30, "f2") + ahead(400, "f3");
  for (const bool written_after : {false, true}) {
    LimitWorld w(future + (written_after ? format_history_line(mine) : ""));
    w.setup().processes = &processes;
    w.caller_calls_in("Q");
    w.run();
    EXPECT_EQ(w.offered_both(), written_after) << w.caller.received();
    EXPECT_EQ(w.offered_only_the_second(), !written_after);
  }
}

// The limits read back to every line of the last 24 hours: three calls, then 5 MB appended
// after them by a node with a slow clock, or bytes without a line end.
TEST(HistoryLimit, CallsBeforeMegabytesOfOtherLinesStillCount) {
  std::string slow_clock;
  while (slow_clock.size() < (5u << 20))
    slow_clock += earlier_call(kStart, 72, "Zed", "555-0000", "slow");
  for (const std::string& after : {slow_clock, std::string(5u << 20, 'z') + "\n"}) {
    LimitWorld w(three_calls_to_her_home_number() + after);
    w.caller_calls_in("Q");
    w.run();
    EXPECT_TRUE(w.offered_only_the_second()) << after.substr(0, 40);
  }
}

}  // namespace
}  // namespace rv::test
