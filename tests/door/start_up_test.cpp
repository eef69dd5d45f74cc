// Start-up: the configuration, the port, the start time and the password.
#include <gtest/gtest.h>

#include <set>

#include "harness/door_harness.h"

namespace rv::test {
namespace {

// The start-up tests give a fresh harness the files they need, start the door through run() or
// start_up() alone, then read back the exit code, the captured output, the port asked for and the
// local screen. The directory must be filled before the door starts, since the configuration is
// looked up there. The password test needs no harness and calls make_password() directly.
TEST(StartUp, MissingConfigurationPrintsTheMessageWaitsThreeSecondsAndTouchesNothing) {
  DoorHarness h;
  int code = h.door().run();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(h.out.text, "\033[2J\n\r\n\rNO CONFIGURATION FILE !!!!!!\n\r");
  // The wait passes on the harness's clock, not in real time; the exact value also shows that
  // nothing else waited.
  EXPECT_EQ(h.clock.now_ms(), 3000);
  EXPECT_FALSE(h.opened_port) << "the serial port is never opened";
  EXPECT_TRUE(h.dir.entries().empty()) << "no file is created";
}

TEST(StartUp, ConfigurationFoundWhateverItsLetterCase) {
  DoorHarness h;
  auto bytes = encode_config(DoorHarness::basic_config());
  h.dir.write("rellavox.cfg", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(h.door().run(), 0);
  // run() returns 0 for a missing configuration too, so the exit code alone proves nothing; port
  // 1, taken from the record, shows that the file was read.
  EXPECT_EQ(h.opened_port, 1);
}

// With two spellings the door reads the one the editor edits, and says so once on the
// local screen; other fixed names are resolved the same way.
TEST(StartUp, TwoSpellingsOfAFileAreNamedOnceOnTheLocalScreen) {
  DoorHarness h;
  DoorConfig upper = DoorHarness::basic_config();
  // The other record has port 1, so the port opened tells which of the two was read.
  upper.port = 3;
  auto bytes = encode_config(upper);
  h.dir.write("RELLAVOX.CFG", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  bytes = encode_config(DoorHarness::basic_config());
  h.dir.write("rellavox.cfg", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  // Neither spelling is the EXITINFO.BBS asked for below. The door settles on exitinfo.bbs
  // although 'E' sorts before 'e' in ASCII.
  h.dir.write("exitinfo.bbs", "a");
  h.dir.write("ExitInfo.Bbs", "b");

  EXPECT_EQ(h.call([&] { h.door().start_up(); }), std::nullopt);
  EXPECT_EQ(h.opened_port, 3) << "RELLAVOX.CFG, as the editor resolves it";
  EXPECT_EQ(h.door().node_file("EXITINFO.BBS"), h.dir / "exitinfo.bbs");
  // Asked again on purpose: the second look-up must give the same path without a second message.
  EXPECT_EQ(h.door().node_file("EXITINFO.BBS"), h.dir / "exitinfo.bbs");
  EXPECT_EQ(h.door().node_file(kConfigFileName), h.dir / "RELLAVOX.CFG");
  std::string shown;
  for (int y = 1; y <= Screen::kRows; ++y) shown += h.screen.row_text(y) + "|";
  const std::string cfg = "RELLAVOX.CFG and rellavox.cfg are both here: using RELLAVOX.CFG";
  const std::string drop = "exitinfo.bbs and ExitInfo.Bbs are both here: using exitinfo.bbs";
  EXPECT_EQ(shown.rfind(cfg, 0), 0u) << shown;
  EXPECT_EQ(shown.find(cfg, 1), std::string::npos) << "once";
  EXPECT_NE(shown.find(drop), std::string::npos) << shown;
  // When the message is missing, npos + 1 wraps to 0 and this finds nothing either, so only the
  // check before it fails.
  EXPECT_EQ(shown.find(drop, shown.find(drop) + 1), std::string::npos) << "once";
  EXPECT_EQ(h.out.text, "\033[2J") << "standard output is the caller's";
}

TEST(StartUp, PortOutsideOneToFourIsRefusedBeforeAnyDeviceIsOpened) {
  for (int port : {0, 5, -1, 300}) {
    DoorHarness h;
    DoorConfig c;
    c.port = static_cast<std::int16_t>(port);
    h.write_config(c);
    EXPECT_EQ(h.door().run(), 4);
    EXPECT_FALSE(h.opened_port) << port;
    EXPECT_NE(h.out.text.find("COM Port " + std::to_string(port) + " "), std::string::npos)
        << h.out.text;
    EXPECT_NE(h.out.text.find("1 to 4"), std::string::npos);
  }
}

TEST(StartUp, OpensThePortOfTheRecord) {
  for (int port = 1; port <= 4; ++port) {
    DoorHarness h;
    DoorConfig c;
    c.port = static_cast<std::int16_t>(port);
    h.write_config(c);
    EXPECT_EQ(h.call([&] { h.door().start_up(); }), std::nullopt);
    EXPECT_EQ(h.opened_port, port);
    EXPECT_EQ(h.door().serial_line(), h.line);
    EXPECT_EQ(h.out.text, "\033[2J");
  }
}

TEST(StartUp, DeviceThatCannotBeOpenedIsNamedOnStandardOutput) {
  DoorHarness h;
  h.write_config(DoorHarness::basic_config());
  Door door(h.platform_without_port());
  EXPECT_EQ(door.run(), 5);
  EXPECT_EQ(h.out.text,
            "\033[2J\n\rCannot open COM1 device /dev/ttyS0: No such file or directory\n\r");
}

TEST(StartUp, TakesTheStartTime) {
  DoorHarness h(VirtualClock::at(2026, 12, 26, 12, 30));  // a Saturday
  h.write_config(DoorHarness::basic_config());
  h.call([&] { h.door().start_up(); });
  // tm_year counts from 1900 and tm_mon from 0, so 2026 gives 126 and December 11; tm_wday has
  // Sunday as 0, so Saturday is 6.
  EXPECT_EQ(h.door().start_time().tm_year, 126);
  EXPECT_EQ(h.door().start_time().tm_mon, 11);
  EXPECT_EQ(h.door().start_time().tm_mday, 26);
  EXPECT_EQ(h.door().start_time().tm_wday, 6);
  EXPECT_EQ(h.door().start_time().tm_hour, 12);
  EXPECT_EQ(h.door().start_time().tm_min, 30);
}

TEST(Password, FourCapitalLettersThatDifferAcrossRuns) {
  // 200 draws make 19900 pairs, so a fair source gives about 19900 / 456976 = 0.04 repeats; the
  // floor of 150 leaves ample room for chance.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    Text<6> pw = make_password();
    std::string_view text = text_of(pw);
    ASSERT_EQ(text.size(), 4u);
    for (char c : text) ASSERT_TRUE(c >= 'A' && c <= 'Z') << text;
    seen.emplace(text);
  }
  // 200 draws from 26^4 = 456976 passwords: fewer than 150 distinct would mean a weak
  // source (a clock-seeded generator gives at most 100).
  EXPECT_GE(seen.size(), 150u);
}

}  // namespace
}  // namespace rv::test
