// Whole runs of the welcome screen and the selection over the emulated modem world, one per
// policy: the caller's byte stream from the banner to the callback's announcement, the
// activity log of the checks, the choice. The callback that follows meets nobody at the
// number chosen.
#include <gtest/gtest.h>

#include <string>

#include "door/sim/scripted_caller.h"
#include "harness/door_harness.h"
#include "sim/modem_world.h"
#include "support/bbs_files.h"

namespace rv::test {
namespace {

// Gives bold, foreground and black background as three separate escape sequences, so colour(31) is
// ESC[1m, ESC[31m, ESC[40m. The tests compare the stream byte for byte, so merging them into one
// sequence would break the expectations.
std::string colour(int fg) {
  return "\033[1m\033[" + std::to_string(fg) + "m\033[40m";
}

// The uneven mix of CR and LF is part of the match: after_banner() cuts right behind these exact
// bytes.
const std::string kBannerEnd = "(Write it down!  You'll need it to validate)\r\n\r\n\n\r";
const std::string kAnnouncement = "\r\n\r\nBeginning Callback Sequence....";

// The order of the fields matters, as the tests fill them by position: {0, 1, 0} turns on pcp
// alone.
struct Policy {
  std::int16_t ld = 0, pcp = 0, dupe = 0;
};

// Grace's home number 703-555-0100 is a local call, her data number 212-555-0199 is long
// distance; a node of PC Pursuit reaches 212-555.
struct WelcomeRun {
  // The start time sets the clock and login goes into the drop file as text; neither is derived
  // from the other, so a run at noon has to pass both.
  WelcomeRun(Policy policy, std::int64_t start, std::string login = "20:00")
      : h(start), world(h.clock) {
    world.attach(*h.line);
    world.modem().start_connected(caller, 2400);
    DoorConfig c = DoorHarness::basic_config();
    c.ld = policy.ld;
    c.pcp = policy.pcp;
    c.dupe = policy.dupe;
    set_text(c.log_file, "door.log");
    set_text(c.pcp_account, "ACCT");
    set_text(c.init_string, "ATE0V1");
    set_text(c.off_string, "ATH1");
    set_text(c.hang_string, "ATH0");
    set_text(c.dial_string, "ATDT");
    h.write_config(c);
    DropFile f;
    f.user = me;
    // This value gets the caller coloured text; with 0 the same texts arrive without escape
    // sequences, as the plain caller's test shows.
    f.user.attributes = 0x08;
    f.login_time = std::move(login);
    f.time_limit = 60;
    h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
    // With this list 703-555-0100 counts as local and is shown as 555-0100, while 212-555-0199
    // does not, although its 555 is in the list too.
    h.dir.write("LOCAL.LST", "Local exchanges\r\n703\r\n555\r\n556\r\n");
    // The node and the prefix come back in the evening test as "C NYNYC/24,ACCT" and "ATDT9",
    // joined with the account and the dial string configured above.
    h.dir.write("PCP.DAT", "NODE NYNYC\r\nPREFIX 9\r\n212 555 556\r\n");
    users = {me};
  }
  // The user file is written here and not in the constructor, so a test can still change users
  // first. A test that needs the file missing must call the door's run() itself.
  int run(const std::string& keys) {
    h.dir.write("USERS.BBS", users_bbs(users));
    h.line->deliver(keys, 100);
    return h.door().run();
  }
  // What the caller received after the banner, up to the callback's announcement.
  std::string after_banner() const {
    const std::string& all = h.line->sent();
    std::size_t at = all.find(kBannerEnd);
    // Without the banner the whole stream is returned, so a failed comparison shows what was sent
    // instead. In the same way a missing announcement leaves the rest uncut, since find() then
    // gives npos.
    std::string rest = at == std::string::npos ? all : all.substr(at + kBannerEnd.size());
    return rest.substr(0, rest.find(kAnnouncement));
  }
  // The log of the checks, without the callback's lines.
  std::string log() const {
    // A log that was never created reads as empty, so comparing with "" covers a run in which the
    // checks logged nothing.
    std::string all = h.dir.exists("door.log") ? h.dir.read("door.log") : "";
    return all.substr(0, all.find("Carrier dropped properly."));
  }

  UserRecord me{"Grace Hopper", "Arlington", "703-555-0100", "212-555-0199", 0, {}, 20};
  std::vector<UserRecord> users;
  // Must stay declared before world, which is built from h.clock; members are initialised in this
  // order and destroyed in reverse, so the clock also outlives the world.
  DoorHarness h;
  ScriptedCaller caller;  // types nothing: the keys are delivered by the tests
  ModemWorld world;
};

// 20:00 on a Tuesday lies inside the 1815-0645 weekday window and noon lies outside it; noon on
// Saturday is open because the weekend has no peak hours.
const std::int64_t kTuesdayEvening = VirtualClock::at(2026, 12, 22, 20, 0);
const std::int64_t kTuesdayNoon = VirtualClock::at(2026, 12, 22, 12, 0);
const std::int64_t kSaturdayNoon = VirtualClock::at(2026, 12, 26, 12, 0);

std::string line1_local() {
  return colour(37) + "<1>  555-0100\n\r\n\r";
}
// The verdict brings its own line ending, because the peak-hour texts do not all end alike.
std::string line2(int fg, const std::string& verdict) {
  return colour(37) + "<2>  212-555-0199" + colour(fg) + verdict;
}
// Each number offered brings its own comma and space: "1, 2, " gives "(1, 2, Q to Quit)".
std::string prompt(const std::string& offered) {
  return colour(37) + "\r\n\rSelect number for callback? (" + offered + "Q to Quit)";
}

TEST(WelcomeRun, LocalOnlyPolicyOffersTheLocalNumber) {
  WelcomeRun r({0, 0, 0}, kTuesdayEvening);
  EXPECT_EQ(r.run("1"), 0);
  EXPECT_EQ(r.after_banner(),
            line1_local() +
                line2(31, " is Long Distance and the BBS will not place the call.\n\r\n\r") +
                prompt("1, "));
  // The choice is kept as an index from zero, so key 1 gives 0 and key 2 gives 1.
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 0);
  EXPECT_EQ(r.h.door().verdicts().may_choose, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(r.log(), "");
  // The callback follows and meets nobody at the number.
  ASSERT_TRUE(r.h.door().ended());
  EXPECT_EQ(r.h.door().ended()->why, EndReason::no_carrier_on_callback);
  EXPECT_EQ(r.world.phone().dialed(), std::vector<std::string>{"5550100"});
}

TEST(WelcomeRun, PickingTheRefusedNumberEndsTheRunWithoutCallback) {
  WelcomeRun r({0, 0, 0}, kTuesdayEvening);
  EXPECT_EQ(r.run("2"), 0);
  EXPECT_FALSE(r.h.door().verdicts().may_choose[1]);
  // Ending on the prompt shows that the refused key is neither echoed nor answered in this part of
  // the stream.
  EXPECT_TRUE(r.after_banner().ends_with(prompt("1, ")));
}

TEST(WelcomeRun, LongDistanceAllowedAndHomeNumberLockedOut) {
  WelcomeRun r({1, 0, 0}, kTuesdayEvening);
  // Alan's number has no area code and still matches 703-555-0100. He stands ahead of the caller
  // in the file, which locks her number out.
  r.users = {{"Alan Turing", "Bletchley", "555-0100", "", 0, {}, 5}, r.me};
  // The x is no valid choice: the door passes over it and takes the 2, and the exact comparison
  // below shows that it draws no reply.
  EXPECT_EQ(r.run("x2"), 0);
  EXPECT_EQ(r.after_banner(),
            colour(37) + "<1>  703-555-0100" + colour(31) +
                " is already in use on this system.\n\r\n\r" +
                line2(33, " is Long Distance & the BBS will hangup after validation.\n\r\n\r") +
                prompt("2, "));
  EXPECT_EQ(r.log(), "Same phone number as Alan Turing and locked out\r\n");
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 1);
}

TEST(WelcomeRun, DuplicatesAllowedOffersTheLockedOutNumber) {
  WelcomeRun r({0, 0, 1}, kTuesdayEvening);
  // Position decides here: Alan, ahead of the caller, locks her home number out even with 5
  // against her 20, while Later Low, behind her with 1, is merely logged for the data number.
  r.users = {{"Alan Turing", "Bletchley", "555-0100", "", 0, {}, 5},
             r.me,
             {"Later Low", "Here", "", "212-555-0199", 0, {}, 1}};
  EXPECT_EQ(r.run("1"), 0);
  EXPECT_EQ(r.after_banner(),
            line1_local() +
                line2(31, " is Long Distance and the BBS will not place the call.\n\r\n\r") +
                prompt("1, "));
  EXPECT_EQ(r.log(),
            "Same phone number as Alan Turing and locked out\r\n"
            "Same phone number as Later Low but allowed for callback\r\n");
  // The home number stays marked as taken although the policy offers it; dupe changes the offer,
  // not the finding.
  EXPECT_EQ(r.h.door().verdicts().taken_by_other, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 0);
}

TEST(WelcomeRun, PcPursuitInTheEveningWindow) {
  WelcomeRun r({0, 1, 0}, kTuesdayEvening);
  EXPECT_EQ(r.run("2"), 0);
  EXPECT_EQ(r.after_banner(),
            line1_local() +
                line2(33, " is PC Pursuitable & the BBS will hangup after validation.\n\r\n\r") +
                prompt("1, 2, "));
  EXPECT_EQ(r.h.door().verdicts().number_class[1], NumberClass::pc_pursuit);
  EXPECT_EQ(text_of(r.h.door().verdicts().pcp_node[1]), "C NYNYC/24,ACCT");
  EXPECT_EQ(text_of(r.h.door().verdicts().pcp_prefix[1]), "ATDT9");
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 1);
}

TEST(WelcomeRun, PcPursuitAtSaturdayNoon) {
  WelcomeRun r({0, 1, 0}, kSaturdayNoon, "12:00");
  EXPECT_EQ(r.run("2"), 0);
  EXPECT_TRUE(r.h.door().verdicts().pcp_window);
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 1);
}

// Allowing long distance does not rescue a PC Pursuit number in peak hours: it is not offered as
// an ordinary toll call. The hint stays in colour 33 here, whereas without long distance it turns
// to 35 and ends with an extra line break.
TEST(WelcomeRun, PcPursuitInPeakHoursIsRefusedEvenWithLongDistance) {
  WelcomeRun r({1, 1, 0}, kTuesdayNoon, "12:00");
  EXPECT_EQ(r.run("2"), 0);
  EXPECT_EQ(r.after_banner(),
            line1_local() +
                line2(33,
                      " is PC Pursuitable but during peak hrs.\n\r   -= Call back btwn 1815-0645 "
                      "weekdays or anytime Sat. or Sun. (my time) =-\n\r") +
                prompt("1, "));
  EXPECT_FALSE(r.h.door().verdicts().may_choose[1]);
}

TEST(WelcomeRun, PcPursuitPeakHoursWithoutLongDistance) {
  WelcomeRun r({0, 1, 0}, kTuesdayNoon, "12:00");
  EXPECT_EQ(r.run("1"), 0);
  EXPECT_EQ(r.after_banner(),
            line1_local() + line2(33, " is PC Pursuitable but during peak hrs.\n\r") + colour(35) +
                "   -= Call back btwn 1815-0645 weekdays or anytime Sat. or Sun. (my time) "
                "=-\n\r\n\r" +
                prompt("1, "));
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 0);
}

TEST(WelcomeRun, MissingNodeListLeavesTheNumberLongDistance) {
  WelcomeRun r({1, 1, 0}, kTuesdayEvening);
  std::filesystem::remove(r.h.dir / "PCP.DAT");
  std::string at_the_prompt;  // the local screen while the door waits for the choice
  // Due at 50, ahead of the key that run() delivers at 100, so the screen is copied before the
  // callback can overwrite the message.
  r.h.clock.schedule_at(50, [&] { at_the_prompt = r.h.screen.text(1, 1, 80, 23); });
  EXPECT_EQ(r.run("2"), 0);
  EXPECT_EQ(r.after_banner(),
            line1_local() +
                line2(33, " is Long Distance & the BBS will hangup after validation.\n\r\n\r") +
                prompt("1, 2, "));
  EXPECT_EQ(r.h.door().verdicts().number_class[1], NumberClass::long_distance);
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 1);
  EXPECT_NE(at_the_prompt.find("PCP.DAT file not found"), std::string::npos);
}

// PCP.DAT is present and lists 212 555, so a door that consulted it would class the number as
// pc_pursuit.
TEST(WelcomeRun, NodeListIsNotReadWhenPcPursuitIsOff) {
  WelcomeRun r({1, 0, 0}, kTuesdayEvening);
  EXPECT_EQ(r.run("2"), 0);
  EXPECT_EQ(r.h.door().verdicts().number_class[1], NumberClass::long_distance);
  EXPECT_TRUE(r.after_banner().starts_with(
      line1_local() +
      line2(33, " is Long Distance & the BBS will hangup after validation.\n\r\n\r")));
}

TEST(WelcomeRun, MissingUserFileEndsWithCodeTwoAfterTheBanner) {
  WelcomeRun r({0, 0, 0}, kTuesdayEvening);
  // Delivered by hand because run() would create the user file.
  r.h.line->deliver("1", 100);
  EXPECT_EQ(r.h.door().run(), 2);
  EXPECT_EQ(r.after_banner(), "");
  // Needed beside the empty after_banner(), which would also be empty if nothing at all had been
  // sent.
  EXPECT_NE(r.h.line->sent().find(kBannerEnd), std::string::npos);
  EXPECT_NE(r.h.screen.text(1, 1, 80, 23).find("USERS.BBS file not found, Aborting...."),
            std::string::npos);
}

TEST(WelcomeRun, MissingLocalListEndsWithCodeZeroOnStandardOutputAfterTheLog) {
  WelcomeRun r({0, 0, 0}, kTuesdayEvening);
  r.users = {{"Alan Turing", "Bletchley", "555-0100", "", 0, {}, 5}, r.me};
  std::filesystem::remove(r.h.dir / "LOCAL.LST");
  EXPECT_EQ(r.run("1"), 0);
  EXPECT_EQ(r.after_banner(), "");
  EXPECT_TRUE(r.h.out.text.ends_with("\n\nLOCAL.LST file not found, Aborting....\n"));
  // The duplicate's line is already logged, so the user file is checked before the local list is
  // found missing.
  EXPECT_EQ(r.log(), "Same phone number as Alan Turing and locked out\r\n");
}

TEST(WelcomeRun, PlainCallerGetsTheSameTextsWithoutColours) {
  WelcomeRun r({0, 0, 0}, kTuesdayEvening);
  DropFile f;
  f.user = r.me;
  f.user.attributes = 0;
  f.login_time = "20:00";
  // Replaces the drop file the constructor wrote; the door reads it when run() starts.
  r.h.dir.write("EXITINFO.BBS", drop_file_bytes(f));
  EXPECT_EQ(r.run("1"), 0);
  EXPECT_EQ(r.after_banner(),
            "<1>  555-0100\n\r\n\r<2>  212-555-0199 is Long Distance and the BBS will not place "
            "the call.\n\r\n\r\r\n\rSelect number for callback? (1, Q to Quit)");
  EXPECT_EQ(r.h.door().verdicts().chosen_number, 0);
}

}  // namespace
}  // namespace rv::test
