// Whole runs stopped from outside (SIGTERM, SIGHUP, SIGINT, here the simulated stop) at
// the moments that matter: the modem goes back on hook when the door had taken it off
// hook, the log names the signal, the exit code is 128 + the signal's number, and the
// drop file is untouched.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string_view>

#include "support/faulty_file_ops.h"
#include "support/history_world.h"

namespace rv::test {
namespace {

// Requests the stop once `moment` holds, looking every 100 virtual ms; returns the
// virtual time of the request through `at`. Each look schedules a copy of itself, so
// nothing refers to itself and nothing outlives the world's queue.
struct StopLook {
  CallbackWorld* w;
  int signal_number;
  std::function<bool()> moment;
  std::int64_t* at;
  void operator()() const {
    if (moment()) {
      *at = w->clock.now();
      w->stop.request(signal_number);
      return;
    }
    w->clock.schedule_in(100, *this);
  }
};

void stop_when(CallbackWorld& w, int signal_number, std::function<bool()> moment,
               std::int64_t* at) {
  w.clock.schedule_in(100, StopLook{&w, signal_number, std::move(moment), at});
}

bool modem_got(const CallbackWorld& w, const std::string& line) {
  for (const std::string& l : w.modem_lines())
    if (l == line) return true;
  return false;
}

struct Moment {
  const char* name;
  int signal_number;
  std::function<void(CallbackWorld&)> setup;
  std::function<bool(const CallbackWorld&)> when;
  std::vector<std::string> modem_lines;
  std::string log;
  bool caller_still_on_line;
};

void PrintTo(const Moment& m, std::ostream* os) {
  *os << m.name;
}

class Stops : public ::testing::TestWithParam<Moment> {};

TEST_P(Stops, ModemBackOnHookLogLineAndExitCode) {
  const Moment& m = GetParam();
  CallbackWorld w;
  m.setup(w);
  std::int64_t stopped_at = -1;
  stop_when(
      w, m.signal_number, [&] { return m.when(w); }, &stopped_at);
  EXPECT_EQ(w.run(), 128 + m.signal_number);
  EXPECT_EQ(w.why(), EndReason::stopped_by_signal);
  EXPECT_GE(stopped_at, 0);
  EXPECT_EQ(w.modem_lines(), m.modem_lines);
  EXPECT_EQ(w.log(), m.log);
  EXPECT_TRUE(w.changed_drop_bytes().empty());
  // Off hook only with the caller's own call still up.
  EXPECT_EQ(w.world.modem().core().off_hook(), m.caller_still_on_line);
  EXPECT_EQ(w.world.modem().call_up(), m.caller_still_on_line);
  // The run's line in the callback history says how it ended.
  const auto calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].outcome, "stopped by a signal");
  // Whatever the door did after the stop took a few seconds, not the waits it was in.
  EXPECT_LE(w.clock.now() - stopped_at, 10000);
  // The port is left with DTR and RTS on, ready for the BBS's next call.
  EXPECT_TRUE(w.line->dtr());
  EXPECT_TRUE(w.line->rts());
  if (HasFailure()) std::cout << w.world.describe() << "\n" << w.line->journal(true);
}

const std::vector<std::string> kPrepare = {"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0"};

INSTANTIATE_TEST_SUITE_P(
    Run, Stops,
    ::testing::Values(
        // The caller is on line and the modem the BBS's: nothing is hung up.
        Moment{"AtTheSelectionPrompt",
               SIGHUP,
               [](CallbackWorld& w) { w.caller_calls_in("1"); },
               [](const CallbackWorld& w) {
                 return w.caller.received().find("Select number for callback?") !=
                        std::string::npos;
               },
               {},
               "Door stopped by SIGHUP.\r\n",
               true},
        // In the 3 s DTR drop that hangs up the caller's own call: DTR comes back.
        Moment{"InTheHangUpsDtrDrop",
               SIGTERM,
               [](CallbackWorld& w) {
                 w.caller_calls_in("1");
                 w.caller_answers_at("555-1234");
               },
               [](const CallbackWorld& w) { return !w.line->dtr(); },
               {},
               "Door stopped by SIGTERM.\r\n",
               false},
        // Off hook for the 35 s wait: the hang-up string puts it back on hook at once.
        Moment{"InTheWaitBeforeTheDial",
               SIGTERM,
               [](CallbackWorld& w) {
                 w.caller_calls_in("1");
                 w.caller_answers_at("555-1234");
               },
               [](const CallbackWorld& w) { return modem_got(w, "ATM0H1"); },
               {"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0"},
               "Carrier dropped properly.\r\nDoor stopped by SIGTERM.\r\n",
               false},
        // Called back and asked for the password: the call the door made is hung up.
        Moment{"AtThePasswordPrompt",
               SIGINT,
               [](CallbackWorld& w) {
                 w.caller_calls_in("1");
                 w.caller_answers_at("555-1234");
               },
               [](const CallbackWorld& w) {
                 return w.caller.received().find("Please enter the PASSWORD? ") !=
                        std::string::npos;
               },
               {"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0", "ATDT555-1234", "ATH0"},
               "Carrier dropped properly.\r\nDoor stopped by SIGINT.\r\n",
               false}));

// The on-hook sequence itself: DTR and RTS off and on again, then the hang-up string.
TEST(Stop, DropsDtrThenSendsTheHangUpString) {
  CallbackWorld w;
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  std::int64_t stopped_at = -1;
  stop_when(
      w, SIGTERM, [&] { return modem_got(w, "ATM0H1"); }, &stopped_at);
  EXPECT_EQ(w.run(), 128 + SIGTERM);
  const std::string journal = w.line->journal(false);
  const std::size_t off_hook = journal.find("send ATM0H1\r\n");
  ASSERT_NE(off_hook, std::string::npos) << journal;
  EXPECT_NE(journal.find("dtr off rts off\ndtr on rts on\npurge\nsend ATH0\r\n", off_hook),
            std::string::npos)
      << journal;
  std::string screen;
  for (int y = 1; y <= Screen::kRows; ++y) screen += w.screen.row_text(y) + "\n";
  EXPECT_NE(screen.find("Stopped by SIGTERM."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Putting the modem back on hook"), std::string::npos) << screen;
}

// The real file calls, with the stop requested as the first bytes are written into the
// drop file: the stop comes while the door writes the upgrade and waits for nothing.
struct StopAtTheWriteBack : FaultyFileOps {
  StopAtTheWriteBack(CallbackWorld& world, int signal) : w(world), signal_number(signal) {}
  int open(const char* path, int flags, mode_t mode) override {
    const int fd = FaultyFileOps::open(path, flags, mode);
    if (std::string_view(path).ends_with("EXITINFO.BBS")) drop_fd = fd;
    return fd;
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (fd == drop_fd && !requested) {
      requested = true;
      w.stop.request(signal_number);
    }
    return FaultyFileOps::write(fd, data, size);
  }
  int close(int fd) override {
    if (fd == drop_fd) drop_fd = -1;  // the number may come back for another file
    return FaultyFileOps::close(fd);
  }
  CallbackWorld& w;
  int signal_number;
  int drop_fd = -1;
  bool requested = false;
};

// A stop during the write-back is not lost: the upgrade is written whole, then the stop
// ends the run with its log line, its exit code and the modem back on hook; nothing more
// reaches the caller.
TEST(Stop, DuringTheWriteBackTheUpgradeIsWrittenThenTheRunStops) {
  CallbackWorld w;
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  w.caller_types_the_password();
  w.files = std::make_unique<StopAtTheWriteBack>(w, SIGTERM);
  w.setup().files = w.files.get();
  EXPECT_EQ(w.run(), 128 + SIGTERM);
  EXPECT_EQ(w.why(), EndReason::stopped_by_signal);
  EXPECT_EQ(w.log(),
            "Carrier dropped properly.\r\nValidation successful, access upgraded.\r\n"
            "Door stopped by SIGTERM.\r\n");
  EXPECT_EQ(w.changed_drop_bytes(), (std::vector<std::size_t>{361, 373}));
  EXPECT_EQ(w.drop_byte(373), 50);
  EXPECT_EQ(w.caller.received().find("Password correct."), std::string::npos);
  EXPECT_EQ(w.modem_lines(), (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0",
                                                       "ATDT555-1234", "ATH0"}));
  EXPECT_FALSE(w.world.modem().call_up());
  const auto calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].outcome, "stopped by a signal");
}

}  // namespace
}  // namespace rv::test
