// Whole runs against the emulated modem world, and the callback history they leave: one
// `call` line per run, with the caller, the number as typed, what was dialed, the route,
// the outcome and the run's end reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "support/history_world.h"

namespace rv::test {
namespace {

struct Outcome {
  const char* name;
  std::function<void(CallbackWorld&)> setup;
  const char* typed;
  const char* dialed;
  const char* route;
  const char* outcome;
  EndReason why;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.name;
}

class HistoryOutcomes : public ::testing::TestWithParam<Outcome> {};

TEST_P(HistoryOutcomes, OneLineWithTheRightFields) {
  const Outcome& o = GetParam();
  CallbackWorld w;
  o.setup(w);
  w.run();
  EXPECT_EQ(w.why(), o.why);
  const std::vector<HistoryEntry> calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
  ASSERT_EQ(calls.size(), 1u) << w.dir.read("RELLAVOX.HIS");
  const HistoryEntry& e = calls[0];
  EXPECT_EQ(e.port, "COM1");
  EXPECT_EQ(e.node, w.dir.path().filename().string());
  EXPECT_EQ(e.caller, "Ada Lovelace");
  EXPECT_EQ(e.typed, o.typed);
  EXPECT_EQ(e.dialed, o.dialed);
  EXPECT_EQ(e.route, o.route);
  EXPECT_EQ(e.outcome, o.outcome);
  // A dial that gave no callback says what the modem answered.
  std::string end(to_string(o.why));
  if (o.why == EndReason::no_carrier_on_callback)
    end += std::string(": ") + (std::string_view(o.outcome) == "busy" ? "BUSY" : "NO CARRIER");
  EXPECT_EQ(e.end, end);
  EXPECT_EQ(e.time.substr(19), "+00:00");  // the virtual clock's local time is UTC
  EXPECT_GE(e.when, VirtualClock::at(2026, 12, 22, 20, 5));
  EXPECT_EQ(w.log().find("Callback history"), std::string::npos) << w.log();
}

// An outdial whose rings run out, and one the far end refuses: the end reason says what
// the outdial modem said last.
TEST(HistoryOutcomes, AnOutdialThatDoesNotConnectSaysWhatItsModemSaid) {
  struct Case {
    std::function<Answer(CallbackWorld&)> far;
    const char* end;
  };
  for (const Case& c : {
           Case{[](CallbackWorld& w) { return Answer::after_rings(6, w.caller); },
                "caller's modem did not answer the outdial: still ringing"},
           Case{[](CallbackWorld&) { return Answer::busy(); },
                "caller's modem did not answer the outdial: BUSY"},
       }) {
    CallbackWorld w;
    pursuit(w);
    w.world.pcp().node("ILCHI")->phone().add("9,555-9876", c.far(w));
    w.run();
    EXPECT_EQ(w.why(), EndReason::pcp_no_answer);
    const std::vector<HistoryEntry> calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].end, c.end);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutcome, HistoryOutcomes,
    ::testing::Values(
        Outcome{"Validated",
                [](CallbackWorld& w) {
                  w.caller_calls_in("1");
                  w.caller_answers_at("555-1234");
                  w.caller_types_the_password();
                },
                "217-555-1234", "555-1234", "local", "validated", EndReason::validated},
        Outcome{"WrongPassword",
                [](CallbackWorld& w) {
                  w.caller_calls_in("1");
                  w.caller_answers_at("555-1234");
                  w.caller_types({"AAAA\r", "BBBB\r", "CCCC\r"});
                },
                "217-555-1234", "555-1234", "local", "wrong password", EndReason::password_failed},
        Outcome{"NoCarrier",
                [](CallbackWorld& w) {
                  w.caller_calls_in("1");
                  w.world.phone().add("555-1234", Answer::never());
                },
                "217-555-1234", "555-1234", "local", "no carrier",
                EndReason::no_carrier_on_callback},
        Outcome{"Busy",
                [](CallbackWorld& w) {
                  w.caller_calls_in("1");
                  w.world.phone().add("555-1234", Answer::busy());
                },
                "217-555-1234", "555-1234", "local", "busy", EndReason::no_carrier_on_callback},
        Outcome{"CallerStayedOn",
                [](CallbackWorld& w) {
                  w.caller_calls_in("1");
                  w.world.modem().set_hang_up_fails();
                },
                "217-555-1234", "", "local", "caller stayed on", EndReason::could_not_disconnect},
        Outcome{"ModemRefused",
                [](CallbackWorld& w) {
                  w.caller_calls_in("1");
                  w.world.modem().error_next(4);
                },
                "217-555-1234", "", "local", "modem refused", EndReason::modem_refused},
        Outcome{"UpgradeNotWritten",
                [](CallbackWorld& w) {
                  w.clock.schedule_at(20000, [&w] {
                    std::string drop = w.dir.read("EXITINFO.BBS");
                    w.dir.write("EXITINFO.BBS", drop.substr(0, 370));
                  });
                  w.caller_calls_in("1");
                  w.caller_answers_at("555-1234");
                  w.caller_types_the_password();
                },
                "217-555-1234", "555-1234", "local", "upgrade not written",
                EndReason::upgrade_not_written},
        Outcome{"OutdialRefused", [](CallbackWorld& w) { pursuit(w).set_refuse(); }, "312-555-9876",
                "", "PC Pursuit", "outdial refused", EndReason::pcp_refused},
        Outcome{"OutdialValidated",
                [](CallbackWorld& w) {
                  pursuit(w);
                  w.world.pcp().node("ILCHI")->phone().add("9,555-9876",
                                                           Answer::after_rings(2, w.caller));
                  w.caller_types_the_password();
                },
                "312-555-9876", "ATDT9,555-9876", "PC Pursuit", "validated", EndReason::validated},
        Outcome{"LongDistance",
                [](CallbackWorld& w) {
                  w.node.config.ld = 1;
                  w.caller_calls_in("2");
                  w.caller_answers_at("1-312-555-9876");
                  w.caller_types_the_password();
                },
                "312-555-9876", "1-312-555-9876", "long distance", "validated",
                EndReason::validated},
        Outcome{"HomeAreaToll",
                [](CallbackWorld& w) {
                  w.node.drop.user.home_phone = "217-777-1234";
                  w.node.config.ld = 1;
                  w.caller_calls_in("1");
                  w.world.phone().add("1-777-1234", Answer::busy());
                },
                "217-777-1234", "1-777-1234", "home-area toll", "busy",
                EndReason::no_carrier_on_callback},
        Outcome{"NoDial",
                [](CallbackWorld& w) {
                  w.node.drop.user.home_phone = "911-1234";
                  w.caller_calls_in("1");
                },
                "911-1234", "", "home-area toll", "no-dial", EndReason::number_refused},
        Outcome{"CallerQuit", [](CallbackWorld& w) { w.caller_calls_in("Q"); }, "", "", "",
                "caller quit before the call", EndReason::caller_quit},
        Outcome{"EndedByTheSysop",
                [](CallbackWorld& w) {
                  w.world.modem().start_connected(w.caller, 2400);
                  w.keyboard.type("\x1b", 30000);
                },
                "", "", "", "ended by the sysop", EndReason::local_esc},
        Outcome{"TimeLimit",
                [](CallbackWorld& w) {
                  w.node.drop.time_limit = 6;  // logged in at 20:00, the run starts 20:05
                  w.world.modem().start_connected(w.caller, 2400);
                },
                "", "", "", "time limit", EndReason::time_limit},
        Outcome{"CarrierLost",
                [](CallbackWorld& w) {
                  w.caller_calls_in("1");
                  w.caller_answers_at("555-1234");
                  w.caller.on("Please enter the PASSWORD? ", "", 2000, true);
                },
                "217-555-1234", "555-1234", "local", "carrier lost", EndReason::carrier_lost}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// A caller whose name in the drop file holds CR LF, ESC, the separator, a backslash and
// bytes above 127, trying to end the line and forge one of its own: the history gets one
// whole line per line written, and reads back her name as it was.
TEST(HistoryRun, AHostileNameCannotSplitOrForgeALine) {
  CallbackWorld w;
  const std::string name = "Eve\r\nRVH1|x|COM2|n|r|call|M\x1b[2J\\\xe9\xff|";
  w.node.drop.user.name = name;
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  w.caller_types_the_password();
  w.run();
  const std::string bytes = w.dir.read("RELLAVOX.HIS");
  std::size_t lines = 0;
  for (char c : bytes) {
    lines += c == '\n' ? 1 : 0;
    EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 32 && c != 127));
    EXPECT_LT(static_cast<unsigned char>(c), 128);
  }
  const std::vector<HistoryEntry> all = history_of(w.dir);
  EXPECT_EQ(all.size(), lines);  // every line read back, none made up
  ASSERT_EQ(lines_of_kind(all, HistoryKind::call).size(), 1u);
  for (const HistoryEntry& e : all) EXPECT_EQ(e.caller, name);
  EXPECT_EQ(lines_of_kind(all, HistoryKind::call)[0].outcome, "validated");
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// The door creates a missing history readable and writable by owner and group only (less
// the umask), whichever step writes it first.
TEST(HistoryRun, ANewHistoryIs0660LessTheUmask) {
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  for (int limit : {3, 0}) {  // first written by the limits' step, or by the run's line
    CallbackWorld w;
    w.setup().options.number_limit = limit;
    w.setup().options.account_limit = limit;
    w.caller_calls_in("Q");
    w.run();
    struct stat st {};
    ASSERT_EQ(::stat((w.dir.path() / "RELLAVOX.HIS").c_str(), &st), 0) << limit;
    EXPECT_EQ(st.st_mode & 0777, 0660u & ~umask_now) << limit;
    EXPECT_EQ(lines_of_kind(history_of(w.dir), HistoryKind::call).size(), 1u);
  }
}

// A history under another name in the node directory's letter case is the one used.
TEST(HistoryRun, TheHistoryIsFoundInAnyLetterCase) {
  CallbackWorld w;
  w.dir.write("Rellavox.His", "");
  w.caller_calls_in("Q");
  w.run();
  EXPECT_FALSE(w.dir.exists("RELLAVOX.HIS"));
  EXPECT_EQ(lines_of_kind(history_of(w.dir, "Rellavox.His"), HistoryKind::call).size(), 1u);
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// What the history holds at the moment the on-hook after a stop begins.
struct HistoryAtOnHook : ScreenObserver {
  HistoryAtOnHook(CallbackWorld& world) : w(world) { w.screen.set_observer(this); }
  ~HistoryAtOnHook() override { w.screen.set_observer(nullptr); }
  void screen_changed() override {
    if (!seen &&
        w.screen.text(1, 1, 80, 25).find("Putting the modem back on hook") != std::string::npos) {
      seen = true;
      calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
    }
  }
  CallbackWorld& w;
  bool seen = false;
  std::vector<HistoryEntry> calls;
};

// Stopped in the wait before the dial, off hook: the run's line is written before the
// modem is put back on hook, so a second signal then (which ends the door at once) cannot
// lose it.
TEST(HistoryRun, AStoppedRunWritesItsLineBeforeTheOnHook) {
  CallbackWorld w;
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  std::function<void()> look = [&] {
    for (const std::string& l : w.modem_lines())
      if (l == "ATM0H1") return w.stop.request(SIGTERM);
    w.clock.schedule_in(100, look);
  };
  w.clock.schedule_in(100, look);
  HistoryAtOnHook at_on_hook(w);
  EXPECT_EQ(w.run(), 128 + SIGTERM);
  ASSERT_TRUE(at_on_hook.seen);
  ASSERT_EQ(at_on_hook.calls.size(), 1u);
  EXPECT_EQ(at_on_hook.calls[0].outcome, "stopped by a signal");
  EXPECT_EQ(at_on_hook.calls[0].typed, "217-555-1234");
  // And only that one line, after the run too.
  EXPECT_EQ(lines_of_kind(history_of(w.dir), HistoryKind::call).size(), 1u);
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// A caller at the local keyboard who picks a number the outdial network reaches: nothing
// goes to the modem, so the network's indial never answers and the history names no dial.
TEST(HistoryRun, ALocalCallerPickingAnOutdialNumberDialsNothing) {
  CallbackWorld w;
  outdial_network(w.world, w.node);
  w.node.drop.baud = 0;
  w.keyboard.type("2", 2000);
  w.world.pcp().node("ILCHI")->phone().add("9,555-9876", Answer::after_rings(2, w.caller));
  w.run();
  EXPECT_EQ(w.why(), EndReason::pcp_indial_failed);
  EXPECT_TRUE(w.modem_lines().empty());
  EXPECT_EQ(w.log(), "Carrier dropped properly.\r\nError calling PC Pursuit Indial\r\n");
  const std::vector<HistoryEntry> calls = lines_of_kind(history_of(w.dir), HistoryKind::call);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].typed, "312-555-9876");
  EXPECT_EQ(calls[0].route, "PC Pursuit");
  EXPECT_EQ(calls[0].dialed, "");
}

}  // namespace
}  // namespace rv::test
