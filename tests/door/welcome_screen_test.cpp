// The welcome screen: the exact bytes the caller gets, and the local screen.
#include <gtest/gtest.h>

#include "harness/door_harness.h"
#include "support/bbs_files.h"

namespace rv::test {
namespace {

// The banner as the caller must receive it, part by part: (ANSI colour, text).
std::vector<std::pair<int, std::string>> banner_parts(const std::string& password) {
  auto sp = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
  return {
      {33, "\r\n" + sp(29) + "Welcome to"},
      {34, " RELLA"},
      {33, " VOX!!!\n\r"},
      {36, sp(22) + "The no frills Callback Validation Door\n\r\n\r"},
      {32, sp(34) + "Version 1.0" + std::string(1, static_cast<char>(225)) + "\n\r"},
      {37, sp(32) + "Linux port 2026" + "\n\r\n\r"},
      {37,
       "\n\r" + sp(10) + "Hopefully you have read the instructions and are ready to go!\n\r\n\r"},
      {33, "\n\r" + sp(19) + "PASSWORD -------->"},
      {31, " " + password + " "},
      {33, "<-------- PASSWORD\n\r\n\r"},
      {37, sp(18) + "(Write it down!  You'll need it to validate)\r\n\r\n\n\r"},
  };
}

std::string expected_stream(const std::string& password, bool ansi) {
  std::string out;
  for (const auto& [colour, text] : banner_parts(password)) {
    if (ansi) out += "\033[1m\033[" + std::to_string(colour) + "m\033[40m";
    out += text;
  }
  return out;
}

struct DoorRun : DoorHarness {
  explicit DoorRun(DropFile f) {
    DoorConfig c = complete_config();
    set_text(c.log_file, "door.log");
    write_config(c);
    dir.write("EXITINFO.BBS", drop_file_bytes(f));
    // An empty user file, and no local list: the run ends (code 0) at the classification,
    // right after the banner and the status bar, with the screen as they left it.
    dir.write("USERS.BBS", "");
  }
  int go() { return door().run(); }
  std::string password() const { return std::string(text_of(door().password())); }
};

DropFile caller(bool ansi, std::uint16_t baud = 2400) {
  DropFile f;
  f.baud = baud;
  f.user.name = "Grace Hopper";
  f.user.city = "Arlington, VA";
  f.user.home_phone = "703-555-0100";
  f.user.data_phone = "555-0199";
  f.user.attributes = ansi ? 0x08 : 0x00;
  f.user.security = 10;
  f.login_time = "20:00";
  f.time_limit = 45;
  return f;
}

class BannerStream : public ::testing::TestWithParam<bool> {};
TEST_P(BannerStream, CallerReceivesTheExactBanner) {
  const bool ansi = GetParam();
  DoorRun r(caller(ansi));
  EXPECT_EQ(r.go(), 0);
  ASSERT_EQ(r.password().size(), 4u);
  const std::string expected = expected_stream(r.password(), ansi);
  // Whatever later stages send comes after the banner.
  EXPECT_EQ(r.line->sent().substr(0, expected.size()), expected);
  if (!ansi) {
    EXPECT_EQ(r.line->sent().find('\033'), std::string::npos);
  }
}
INSTANTIATE_TEST_SUITE_P(AnsiAndPlain, BannerStream, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Ansi" : "Plain";
                         });

TEST(WelcomeScreen, LocalScreenShowsBannerPasswordBoxAndStatusBar) {
  DoorRun r(caller(true));
  r.go();
  const Screen& s = r.screen;
  const std::string pw = r.password();
  EXPECT_EQ(s.row_text(2).substr(29, 23), "Welcome to RELLA VOX!!!");
  EXPECT_EQ(s.cell(30, 2).attr, 0x0E);  // yellow
  EXPECT_EQ(s.cell(41, 2).attr, 0x09);  // " RELLA" in light blue
  EXPECT_EQ(s.cell(47, 2).attr, 0x0E);
  EXPECT_EQ(s.row_text(3).substr(22, 38), "The no frills Callback Validation Door");
  EXPECT_EQ(s.cell(23, 3).attr, 0x0B);  // light cyan
  EXPECT_EQ(s.row_text(5).substr(34, 12), "Version 1.0\xE1");
  EXPECT_EQ(s.cell(35, 5).attr, 0x0A);  // light green
  EXPECT_EQ(s.row_text(6).substr(32, 15), "Linux port 2026");
  EXPECT_EQ(s.row_text(9).substr(10, 10), "Hopefully ");
  EXPECT_EQ(s.row_text(12).substr(19, 42), "PASSWORD --------> " + pw + " <-------- PASSWORD");
  EXPECT_EQ(s.cell(20, 12).attr, 0x0E);
  for (int x = 39; x <= 42; ++x) EXPECT_EQ(s.cell(x, 12).attr, 0x0C) << x;  // red password
  EXPECT_EQ(s.cell(44, 12).attr, 0x0E);
  EXPECT_EQ(s.row_text(14).substr(18, 44), "(Write it down!  You'll need it to validate)");
  EXPECT_EQ(s.cell(19, 14).attr, 0x0F);
  // The status bar and the window above it.
  EXPECT_EQ(s.row_text(25).substr(0, 19), "Grace Hopper       ");
  EXPECT_EQ(s.row_text(24).substr(0, 8), "Level 10");
  EXPECT_EQ(s.row_text(25).substr(68, 8), "Time: 45");
  EXPECT_EQ(s.win_top(), 1);
  EXPECT_EQ(s.win_bottom(), 23);
}

TEST(WelcomeScreen, PlainCallerSeesTheSameTextsWithoutColours) {
  DoorRun r(caller(false));
  r.go();
  EXPECT_EQ(r.screen.row_text(2).substr(29, 23), "Welcome to RELLA VOX!!!");
  EXPECT_EQ(r.screen.cell(41, 2).attr, 0x07);
  EXPECT_EQ(r.screen.cell(40, 12).attr, 0x07);
}

TEST(WelcomeScreen, LocalCallerGetsNothingOnTheLineAnd35Minutes) {
  DoorRun r(caller(true, 0));
  r.line->set_carrier_at(false);
  EXPECT_EQ(r.go(), 0);
  EXPECT_EQ(r.line->sent(), "");
  EXPECT_EQ(r.screen.row_text(2).substr(29, 23), "Welcome to RELLA VOX!!!");
  EXPECT_EQ(r.screen.row_text(24).substr(68, 7), "Baud: 0");
  EXPECT_EQ(r.screen.row_text(25).substr(68, 8), "Time: 35");
  EXPECT_FALSE(r.dir.exists("door.log"));
}

}  // namespace
}  // namespace rv::test
