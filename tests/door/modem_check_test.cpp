// rellavox --check --modem against the emulated Hayes modem on the simulated line, on the
// virtual clock: what it shows, what it finds, and what the modem received. It never
// dials and never switches DTR.
#include "door/check/modem_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/no_keyboard.h"
#include "common/platform/screen.h"
#include "common/platform/std_out.h"
#include "door/sim/node_files.h"
#include "sim/modem_world.h"
#include "sim/sim_line.h"
#include "sim/sim_stop.h"
#include "sim/virtual_clock.h"

namespace rv {
namespace {

// The far end of a call for tests that need carrier present: it takes what arrives and sends
// nothing back.
struct Nobody : LinePeer {
  void on_byte(LinePort&, std::uint8_t) override {}
};

// Starts the modem without echo, so the first line to come back is already the answer. The echo
// tests pass default options instead.
HayesCore::Options quiet_modem() {
  HayesCore::Options o;
  o.stored.echo = false;
  return o;
}

// Joins the emulated modem, the simulated line and the virtual clock to one call of check_modem.
// Tests change the configuration, modem or line after construction and then call run() once, since
// the line is handed over for good when the check opens it.
struct ModemCheckRun {
  // Members are built in the order they are declared, not in the order written here: the clock has
  // to come before the world and the line that use it, and the line before the raw pointer taken
  // from it.
  explicit ModemCheckRun(HayesCore::Options options = quiet_modem())
      : world(clock, options), line(std::make_unique<SimLine>(clock)), sim_line(line.get()) {
    world.attach(*line);
    config = sim::NodeFiles::sample().config;
    // Gives the 2400 Baud String a known command, which the tests then expect between the
    // Initialization String and the Off Hook String.
    set_text(config.special_string, "AT&M0");
  }

  // Without a speed the 2400 Baud String is tried as well; a speed of 9600 leaves it out.
  std::vector<CheckLine> run(std::optional<std::uint16_t> speed = std::nullopt) {
    // The values are matched by position, so their order has to follow the members of
    // ModemCheckSetup.
    ModemCheckSetup s{Platform{screen, keyboard, clock, out,
                               [this](int port) {
                                 // Stays 0 when the check ends without asking for a COM port.
                                 opened = port;
                                 // Ownership passes to the check here and the member is left null,
                                 // so a second run() on the same object would be given no line.
                                 return LineOpenResult{std::move(line), ""};
                               },
                               ".", &stop},
                      config,
                      speed,
                      [this](const std::string& l) {
                        // The line is recorded before the hook runs. The hook is called from
                        // inside the check, which lets a test close the line or request a stop at
                        // an exact step.
                        shown.push_back(l);
                        if (on_show) on_show(l);
                      },
                      nullptr,
                      &stop_signal,
                      carrier,
                      kDefaultDialPauseS,
                      line_name};
    return check_modem(s);
  }
  // Taken from the modem's side, so it proves what really arrived; the shown lines tell only what
  // the check says it sent.
  const std::vector<std::string>& lines_received() const {
    return world.modem().core().command_lines();
  }

  // Has to stay the first member, because the world and the line are constructed with it.
  VirtualClock clock;
  ModemWorld world;
  // Null once the check has opened it: faults set through this pointer must be in place before
  // run(), and hooks that act during the run use sim_line.
  std::unique_ptr<SimLine> line;
  SimLine* sim_line;  // the line, also once the check holds it
  Screen screen;
  NoKeyboard keyboard;
  StringStdOut out;
  DoorConfig config;
  CarrierSource carrier = CarrierSource::automatic;
  std::string line_name;  // empty: the configured COM port
  // Progress in the order it was reported, kept apart from the findings that run() returns.
  std::vector<std::string> shown;
  std::function<void(const std::string&)> on_show;  // as each line is shown
  SimStop stop;
  // The check writes the number of the signal that stopped it here; 0 means that it was not
  // stopped.
  int stop_signal = 0;
  int opened = 0;
};

// Renders each finding with its severity in front, so one string comparison covers both severity
// and wording.
std::vector<std::string> texts(const std::vector<CheckLine>& lines) {
  std::vector<std::string> out;
  for (const CheckLine& l : lines) out.push_back(check_line_text(l));
  return out;
}

// Follows a full pass: four strings, each shown with its answer, and then a single note as the
// finding. What the modem received is compared separately, so a string that was shown but never
// arrived would be noticed.
TEST(ModemCheck, ShowsEveryStringWithItsAnswerAndDialsNothing) {
  ModemCheckRun r;
  const auto found = r.run();
  EXPECT_EQ(r.opened, 1);
  EXPECT_EQ(r.shown, (std::vector<std::string>{
                         "modem: COM Port 1 opened, no carrier",
                         "modem: a run judges the carrier by the line's carrier detect "
                         "(--carrier auto)",
                         "modem: Initialization String: sent AT&FE0V1X4&C1&D2",
                         "modem:   answer OK",
                         "modem: 2400 Baud String: sent AT&M0",
                         "modem:   answer OK",
                         "modem: Off Hook String: sent ATM0H1",
                         "modem:   answer OK",
                         "modem: Hangup String: sent ATH0",
                         "modem:   answer OK",
                     }));
  EXPECT_EQ(texts(found),
            (std::vector<std::string>{
                "note: modem: every string was answered OK; no dial string was sent"}));
  EXPECT_EQ(r.lines_received(),
            (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "AT&M0", "ATM0H1", "ATH0"}));
  // The modem's own record of events, searched for the two things the check must not do: switch
  // DTR or dial.
  const std::string journal = r.world.modem().journal();
  EXPECT_EQ(journal.find("dtr"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("dial"), std::string::npos) << journal;
  EXPECT_FALSE(r.world.modem().core().off_hook()) << "the hang-up string put it back on hook";
}

// With a caller at 9600 the pass has three strings instead of four; the Off Hook and Hangup
// Strings are still tried.
TEST(ModemCheck, TheSpecialStringGoesOnlyWhereARunWouldSendIt) {
  ModemCheckRun r;
  r.run(9600);  // the drop file's caller is not at 2400 bps
  EXPECT_EQ(r.lines_received(), (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "ATM0H1", "ATH0"}));
}

// One send and three resends make the four AT&M9 lines. The refusal does not stop the check, so
// ATM0H1 and ATH0 follow, but the note that every string was answered OK is no longer among the
// findings.
TEST(ModemCheck, AStringAnsweredErrorFourTimesIsNamed) {
  ModemCheckRun r;
  set_text(r.config.special_string, "AT&M9");
  const auto found = r.run();
  EXPECT_EQ(texts(found),
            (std::vector<std::string>{
                "problem: modem: 2400 Baud String \"AT&M9\" was answered ERROR four times: the "
                "modem does not take it, and a run would end with \"Modem would not accept "
                "command\"; check each command against the modem's manual"}));
  EXPECT_EQ(r.lines_received(), (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "AT&M9", "AT&M9",
                                                          "AT&M9", "AT&M9", "ATM0H1", "ATH0"}))
      << "resent as a run resends, then the check goes on";
}

TEST(ModemCheck, ASilentModemIsNamedAfterARunsWaitAndNothingMoreIsSent) {
  ModemCheckRun r;
  // A silent modem still records the lines it receives, which is why the Initialization String
  // appears in the list below.
  r.world.modem().set_silent();
  const auto found = r.run();
  ASSERT_EQ(found.size(), 1u);
  // A search backwards from position 0 can match only at the start, so this tests the beginning of
  // the text and leaves the advice behind it free to change.
  EXPECT_EQ(check_line_text(found[0]).rfind("problem: modem: Initialization String "
                                            "\"AT&FE0V1X4&C1&D2\" got no answer within 60 s: a "
                                            "run would end with \"Command time out, waiting for "
                                            "input\"",
                                            0),
            0u)
      << check_line_text(found[0]);
  // Virtual milliseconds: one wait of 60 s ends between 60000 and 61000, while a wait for each of
  // the four strings would come to 240000. The test itself does not sleep.
  EXPECT_GE(r.clock.now_ms(), 60000);
  EXPECT_LT(r.clock.now_ms(), 61000) << "one wait, not one per string";
  EXPECT_EQ(r.lines_received(), (std::vector<std::string>{"AT&FE0V1X4&C1&D2"}));
  // Strings that were skipped are still shown, so the output accounts for the last one too.
  EXPECT_EQ(r.shown.back(), "modem: Hangup String: not sent");
}

// A modem in its factory state echoes every line, the one that turns echo off included:
// the echo is not the answer, the line after it is.
TEST(ModemCheck, AFactoryStateModemsEchoIsReadPast) {
  ModemCheckRun r(HayesCore::Options{});  // echo on, as a modem powers on
  const auto found = r.run();
  EXPECT_EQ(texts(found),
            (std::vector<std::string>{
                "note: modem: every string was answered OK; no dial string was sent"}));
  // Positions 0 and 1 hold the opening line and the carrier line, so the first string is at 2 and
  // its answer at 3. Had the echo been taken for the answer, position 3 would not say OK.
  EXPECT_EQ(r.shown[2], "modem: Initialization String: sent AT&FE0V1X4&C1&D2");
  EXPECT_EQ(r.shown[3], "modem:   answer OK");
}

// The counterpart to the test above: reading past the echo must not lose an ERROR that follows it.
TEST(ModemCheck, AnErrorBehindTheEchoIsNamed) {
  ModemCheckRun r(HayesCore::Options{});
  set_text(r.config.init_string, "AT&FE0V1X9&C1&D2");  // no X9: the modem refuses the line
  const auto found = r.run();
  ASSERT_EQ(found.size(), 1u) << testing::PrintToString(texts(found));
  EXPECT_EQ(check_line_text(found[0]).rfind("problem: modem: Initialization String "
                                            "\"AT&FE0V1X9&C1&D2\" was answered ERROR four "
                                            "times",
                                            0),
            0u)
      << check_line_text(found[0]);
}

// V0: each answer is a digit and CR; read at once, in words.
TEST(ModemCheck, NumericResultCodesAreReadAndSaid) {
  HayesCore::Options o = quiet_modem();
  o.stored.verbose = false;
  ModemCheckRun r(o);
  // The usual string contains &F and V1, which would bring the word answers back before there was
  // a digit to read.
  set_text(r.config.init_string, "ATE0X4&C1&D2");  // keeps V0
  const auto found = r.run();
  EXPECT_EQ(texts(found),
            (std::vector<std::string>{
                "note: modem: the modem answers with numeric result codes (V0), which the door "
                "reads",
                "note: modem: every string was answered OK; no dial string was sent"}));
  // The digit is translated before it is shown, so the output reads the same as with a modem that
  // answers in words.
  EXPECT_EQ(r.shown[3], "modem:   answer OK");
  // Four answers fit in 5 s only if each is recognised as it comes; a single missed one would cost
  // a 60 s wait.
  EXPECT_LT(r.clock.now_ms(), 5000) << "no answer waits for its time-out";
}

// Which carrier a run reads, and a line that cannot give the one it was told to read.
TEST(ModemCheck, SaysWhereARunReadsTheCarrierFrom) {
  // Pairs what the line can report with what the option asks for; a null text means that the row
  // does not expect that output.
  struct Case {
    SimLine::CarrierSignal signal;
    CarrierSource option;
    const char* shown;    // the line after "opened", or nullptr
    const char* problem;  // the start of the finding, or nullptr
  };
  // With the automatic setting the line's ability decides: carrier detect if it is reported,
  // otherwise the result codes. Asking for results overrides a line that does report carrier.
  // Asking for the line when it has no signal is the one row that expects a problem.
  for (const Case& c : {
           Case{SimLine::CarrierSignal::reported, CarrierSource::automatic,
                "modem: a run judges the carrier by the line's carrier detect (--carrier auto)",
                nullptr},
           Case{SimLine::CarrierSignal::none, CarrierSource::automatic,
                "modem: a run judges the carrier by the modem's result codes (--carrier auto)",
                nullptr},
           Case{SimLine::CarrierSignal::reported, CarrierSource::results,
                "modem: a run judges the carrier by the modem's result codes (--carrier "
                "results)",
                nullptr},
           Case{SimLine::CarrierSignal::none, CarrierSource::line, nullptr,
                "problem: modem: COM Port 1 cannot report carrier, and --carrier line takes it "
                "as present"},
       }) {
    ModemCheckRun r;
    // Has to come before run(), which moves the line out of the fixture.
    r.line->set_carrier_signal(c.signal);
    r.carrier = c.option;
    const auto found = r.run();
    if (c.shown) {
      // Guards the index below; being an ASSERT, it ends the whole test and not just this row.
      ASSERT_GE(r.shown.size(), 2u);
      EXPECT_EQ(r.shown[1], c.shown);
    }
    // Looks through all findings, because a problem may stand beside other notes. The null test
    // comes first, so that rfind is not handed a null pointer.
    bool problem_found = false;
    for (const std::string& t : texts(found))
      problem_found = problem_found || (c.problem && t.rfind(c.problem, 0) == 0);
    EXPECT_EQ(problem_found, c.problem != nullptr) << testing::PrintToString(texts(found));
  }
}

// A modem that does not take the line for a while after going on hook.
TEST(ModemCheck, NoDialToneWarnsOfTheDialPause) {
  ModemCheckRun r;
  // For 5 s after going on hook the modem refuses the line, and the Off Hook String arrives within
  // that time.
  r.world.modem().set_on_hook_recovery_ms(5000);
  const auto found = r.run();
  // The warning stands alone: an answer of NO DIAL TONE also rules out the note that every string
  // was answered OK. The 3 s in its text is the kDefaultDialPauseS that run() passes in.
  ASSERT_EQ(found.size(), 1u) << testing::PrintToString(texts(found));
  EXPECT_EQ(check_line_text(found[0]),
            "warning: modem: Off Hook String \"ATM0H1\" was answered NO DIAL TONE: a modem that "
            "says so right after going on hook takes the line only some time later, and a run "
            "dials 3 s after its Hangup String: give it longer with --dial-pause SECONDS");
}

// Only the modem test is skipped: a warning, not a node where a run would not go through.
TEST(ModemCheck, IsSkippedWhenCarrierIsPresent) {
  ModemCheckRun r;
  Nobody caller;
  // The call is up before the check opens the port, so carrier is there at the first look.
  r.world.modem().start_connected(caller, 2400);
  const auto found = r.run();
  EXPECT_EQ(texts(found),
            (std::vector<std::string>{
                "warning: modem: COM Port 1: carrier is present, so a caller may be on line: the "
                "modem test was skipped and nothing was sent; try again when the line is free (a "
                "modem that reports carrier at all times, set with &C0, needs &C1)"}));
  // A warning leaves the exit status at 0, so a node with a caller on line does not count as
  // broken.
  EXPECT_EQ(check_exit_status(found), 0);
  EXPECT_TRUE(r.lines_received().empty());
  EXPECT_TRUE(r.world.modem().call_up()) << "the caller is not hung up";
}

// A two-line run's dial line is tried under its own name, whatever COM port the
// configuration gives (a telnet caller's run opens none); the COM port keeps its wording.
TEST(ModemCheck, TheDialLineIsNamedAsItself) {
  // The fault is applied to a fresh fixture before its run; the expected lines join the first
  // shown line, if there is one, with all the findings.
  struct Case {
    const char* name;
    std::string line_name;
    std::int16_t port;
    std::function<void(ModemCheckRun&)> fault;
    std::vector<std::string> lines;  // what was shown first, then the findings
  };
  // Declared outside the loop so that it outlives every fixture whose modem holds a call with it.
  Nobody caller;
  const std::string dial = "The dial line /dev/ttyUSB1";
  const std::string carrier_present =
      ": carrier is present, so a caller may be on line: the modem test was skipped and "
      "nothing was sent; try again when the line is free (a modem that reports carrier at all "
      "times, set with &C0, needs &C1)";
  // Port 0 appears twice on purpose: with a line name it does not matter and the check goes
  // through, without one it is refused as out of range. The rows with a call up and with the bad
  // port expect a finding only, since nothing is shown before the check gives up.
  for (const Case& c : std::vector<Case>{
           {"the dial line",
            dial,
            0,
            nullptr,
            {"modem: " + dial + " opened, no carrier",
             "note: modem: every string was answered OK; no dial string was sent"}},
           {"the dial line with a call up",
            dial,
            1,
            [&caller](ModemCheckRun& r) { r.world.modem().start_connected(caller, 2400); },
            {"warning: modem: " + dial + carrier_present}},
           {"the dial line gone",
            dial,
            1,
            [](ModemCheckRun& r) {
              // Silence keeps the check waiting for its first answer, so the close at 5000 ms
              // falls inside the 60 s wait and not between two strings.
              r.world.modem().set_silent();
              r.line->close_at(5000);
            },
            {"modem: " + dial + " opened, no carrier",
             "problem: modem: " + dial +
                 " went away during the Initialization String \"AT&FE0V1X4&C1&D2\": its far "
                 "end closed (a network serial server that closed or reset the connection, a "
                 "device unplugged, the other side of a pty closed); nothing more could be "
                 "sent, and a run on this line would end at once"}},
           {"the COM port",
            "",
            1,
            nullptr,
            {"modem: COM Port 1 opened, no carrier",
             "note: modem: every string was answered OK; no dial string was sent"}},
           {"a COM port out of range",
            "",
            0,
            nullptr,
            {"problem: modem: COM Port 0 is not 1 to 4: the modem cannot be tried"}},
       }) {
    // Each row needs its own fixture, because a run uses up its line.
    ModemCheckRun r;
    r.line_name = c.line_name;
    r.config.port = c.port;
    if (c.fault) c.fault(r);
    const auto found = r.run();
    std::vector<std::string> lines;
    // Nothing is shown when the check ends before it reports the line as opened, and the first
    // element must not be read then.
    if (!r.shown.empty()) lines.push_back(r.shown[0]);
    for (const std::string& t : texts(found)) lines.push_back(t);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// The line can go away in the middle of a command (a network serial server that closes the
// connection, a pty whose far end closes, a port whose output is held back for good): the
// check says so and ends with its findings instead of aborting.
TEST(ModemCheck, ALineThatGoesAwayDuringACommandIsNamedAndEndsTheCheck) {
  // received lists the lines that reached the modem before the fault, and finding is the only
  // finding expected.
  struct Case {
    const char* name;
    std::function<void(ModemCheckRun&)> fault;
    std::vector<std::string> received;
    std::string finding;
  };
  // The %s marks where the name and text of the interrupted string go; the helper below fills it
  // in.
  const std::string gone =
      "went away during the %s: its far end closed (a network serial server that closed or "
      "reset the connection, a device unplugged, the other side of a pty closed); nothing "
      "more could be sent, and a run on this line would end at once";
  // Takes the text by value, so the shared wording stays unchanged for the next row. The text must
  // contain the marker: if it did not, replace would throw for a position past the end.
  auto with = [](std::string text, const std::string& what) {
    return text.replace(text.find("%s"), 2, what);
  };
  // The rows cover a close during a wait, a close as a string goes out, and a line that stays open
  // but takes no bytes. The last has its own wording, because the line is not gone and the cause
  // lies in flow control.
  for (const Case& c : std::vector<Case>{
           {"closed while the modem is silent",
            [](ModemCheckRun& r) {
              r.world.modem().set_silent();
              r.line->close_at(5000);
            },
            {"AT&FE0V1X4&C1&D2"},
            "problem: modem: COM Port 1 " +
                with(gone, "Initialization String \"AT&FE0V1X4&C1&D2\"")},
           {"closed after the off-hook string",
            [](ModemCheckRun& r) {
              // Waits for the moment the string is announced. It is shown as sent, yet the modem's
              // list ends at AT&M0, so the line was gone before the command got through.
              r.on_show = [&r](const std::string& l) {
                // Goes through sim_line because the owning pointer was moved into the check when
                // the line was opened.
                if (l == "modem: Off Hook String: sent ATM0H1") r.sim_line->close_at(0);
              };
            },
            {"AT&FE0V1X4&C1&D2", "AT&M0"},
            "problem: modem: COM Port 1 " + with(gone, "Off Hook String \"ATM0H1\"")},
           {"output held back",
            [](ModemCheckRun& r) { r.line->stall_transmit(std::nullopt); },
            {},
            "problem: modem: COM Port 1 took no byte of the Initialization String "
            "\"AT&FE0V1X4&C1&D2\" for 60 s: the port holds its output back, as hardware flow "
            "control does while the modem's CTS is off (is the modem on, and the cable wired "
            "for RTS/CTS?); a run would end with \"Transmit TIMEOUT\""},
       }) {
    ModemCheckRun r;
    c.fault(r);
    // Declared outside the macro, whose statement runs in a scope of its own, so the result can be
    // used afterwards.
    std::vector<CheckLine> found;
    // A lost line has to come back as a finding; an exception leaving the check would lose the
    // report.
    ASSERT_NO_THROW(found = r.run()) << c.name;
    EXPECT_EQ(texts(found), (std::vector<std::string>{c.finding})) << c.name;
    EXPECT_EQ(r.lines_received(), c.received) << c.name;
    EXPECT_EQ(r.shown.back(), "modem: Hangup String: not sent") << c.name;
    // Losing the line must not be passed on as a stop signal, which would change how the exit
    // status is explained.
    EXPECT_EQ(r.stop_signal, 0);
  }
}

// A stop signal (Ctrl-C in the 60 s wait for a silent modem) ends the check in order: the
// modem goes back on hook when the check took it off, nothing else is sent, and the signal
// is handed back for the exit status.
TEST(ModemCheck, AStopSignalEndsTheCheckAndPutsTheModemBackOnHook) {
  // The two stops fall on either side of the off-hook command, which decides whether a Hangup
  // String is still owed.
  struct Case {
    const char* name;
    const char* stop_at;  // the line shown when the stop comes
    bool silent;
    std::vector<std::string> received;
  };
  for (const Case& c : std::vector<Case>{
           {"in the wait for a silent modem",
            "modem: Initialization String: sent "
            "AT&FE0V1X4&C1&D2",
            true,
            {"AT&FE0V1X4&C1&D2"}},
           {"after the off-hook string",
            "modem: Off Hook String: sent ATM0H1",
            false,
            {"AT&FE0V1X4&C1&D2", "AT&M0", "ATM0H1", "ATH0"}},
       }) {
    ModemCheckRun r;
    if (c.silent) r.world.modem().set_silent();
    r.on_show = [&r, &c](const std::string& l) {
      // The hook is called for each shown line and acts only on the one named by the row.
      if (l != c.stop_at) return;
      if (c.silent) {
        // Scheduled on the virtual clock, so the stop arrives 10 s into the wait without any real
        // delay.
        r.clock.schedule_in(10000, [&r] { r.stop.request(2); });  // well into the 60 s
      } else {
        r.stop.request(2);  // before its answer: the modem answers at once
      }
    };
    const auto found = r.run();
    // 2 is SIGINT, the number given to request(), handed back through the pointer in the setup.
    EXPECT_EQ(r.stop_signal, 2) << c.name;
    // In the first row the modem was never taken off hook, so nothing follows the Initialization
    // String. In the second ATM0H1 had gone out, so ATH0 is still sent after the stop.
    EXPECT_EQ(r.lines_received(), c.received) << c.name;
    // Being stopped is no fault of the modem, so it is shown as progress and not returned as a
    // finding.
    EXPECT_TRUE(found.empty()) << c.name << testing::PrintToString(texts(found));
    EXPECT_NE(std::find(r.shown.begin(), r.shown.end(), "modem: stopped by SIGINT"), r.shown.end())
        << c.name;
    EXPECT_FALSE(r.world.modem().core().off_hook()) << c.name;
  }
}

TEST(ModemCheck, AnEmptyStringIsNotSent) {
  ModemCheckRun r;
  // Leaves out the string in the middle: the check goes straight on to the Hangup String, with no
  // blank command line sent in its place.
  set_text(r.config.off_string, "");
  r.run();
  EXPECT_EQ(r.lines_received(), (std::vector<std::string>{"AT&FE0V1X4&C1&D2", "AT&M0", "ATH0"}));
}

TEST(ModemCheck, APortThatCannotBeOpenedIsNamed) {
  ModemCheckRun r;
  Screen screen;
  NoKeyboard keyboard;
  StringStdOut out;
  // Built by hand because the opener in run() always succeeds. The fixture lends only its clock
  // and configuration, and the members not listed keep their defaults.
  ModemCheckSetup s{Platform{screen, keyboard, r.clock, out,
                             [](int) {
                               return LineOpenResult{nullptr,
                                                     "Cannot open COM1 device /dev/ttyS0: "
                                                     "Permission denied"};
                             },
                             "."},
                    r.config, std::nullopt, [](const std::string&) {}, nullptr};
  // The opener's reason is carried into the finding word for word, so the operator sees which
  // device failed and why.
  EXPECT_EQ(texts(check_modem(s)),
            (std::vector<std::string>{"problem: modem: Cannot open COM1 device /dev/ttyS0: "
                                      "Permission denied: the modem cannot be tried"}));
}

}  // namespace
}  // namespace rv
