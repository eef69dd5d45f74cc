// Synchronet's user base, user.tab, as the duplicate check's user base: its users in the
// file's order, deleted and inactive ones passed over, the caller's own line by alias or
// real name; which user base a run takes; no duplicate check with --user-base none; and a
// whole run on Synchronet's files (DOOR32.SYS, user.tab through SBBSDATA, MODUSER.DAT).
#include "door/host/user_tab.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/caller/phone_split.h"
#include "door/host/user_base.h"
#include "door/sim/host_files.h"
#include "door/sim/user_tab_file.h"
#include "harness/callback_world.h"

namespace rv::test {
namespace {

using sim::UserTabUser;

TEST(UserTab, FieldsOfALine) {
  const std::string line =
      sim::user_tab_line(7, {"Ada", "Ada Lovelace", "217-555-1234", 0, 42, "AC"});
  ASSERT_EQ(line.size(), kUserTabLine);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
  UserTabRecord r;
  ASSERT_TRUE(read_user_tab_line(bytes, 7, r));
  EXPECT_EQ(r.alias, "Ada");
  EXPECT_EQ(r.name, "Ada Lovelace");
  EXPECT_EQ(r.phone, "217-555-1234");
  EXPECT_EQ(r.level, 42);
  for (unsigned misc : {0x1u, 0x40u, 0x41u}) {
    const std::string gone = sim::user_tab_line(7, {"Ada", "", "217-555-1234", misc, 42, ""});
    EXPECT_FALSE(read_user_tab_line(
        std::span(reinterpret_cast<const std::uint8_t*>(gone.data()), gone.size()), 7, r))
        << misc;
  }
}

struct DupCase {
  const char* what;
  std::vector<UserTabUser> users;
  bool locked_out;
  std::string log;
};

TEST(UserTab, DuplicateCheckInTheUserBasesOrder) {
  const UserTabUser ada{"Ada", "Ada Lovelace", "217-555-1234", 0, 10, ""};
  const DupCase cases[] = {
      {"only the caller's own line", {ada}, false, ""},
      {"the caller by her real name",
       {{"AdaL", "Ada Lovelace", "(217) 555-1234", 0, 10, ""}},
       false,
       ""},
      {"another user before her",
       {{"Grace", "", "312-555-1234", 0, 5, ""}, ada},
       true,
       "Same phone number as Grace and locked out\r\n"},
      {"another user after her, lower level",
       {ada, {"Grace", "", "555-1234", 0, 5, ""}},
       false,
       "Same phone number as Grace but allowed for callback\r\n"},
      {"another user after her, higher level",
       {ada, {"Grace", "", "555-1234", 0, 90, ""}},
       true,
       "Same phone number as Grace and locked out\r\n"},
      {"a deleted user before her", {{"Grace", "", "555-1234", 0x1, 5, ""}, ada}, false, ""},
      {"an inactive user before her", {{"Grace", "", "555-1234", 0x40, 5, ""}, ada}, false, ""},
  };
  for (const DupCase& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteCaller h;
    std::filesystem::create_directories(h.dir / "data" / "user");
    h.dir.write("data/user/user.tab", sim::user_tab(c.users));
    h.setup().options.synchronet_data = h.dir / "data";
    set_text(h.setup().caller.name, "Ada Lovelace");
    h.setup().caller.level = 10;
    h.setup().caller.numbers[0] = split_number("217-555-1234");
    h.setup().caller.numbers[1] = split_number("312-555-9876");
    EXPECT_EQ(h.call([&] { h.door().dup_check(); }), std::nullopt);
    EXPECT_EQ(h.door().verdicts().taken_by_other[0], c.locked_out);
    EXPECT_FALSE(h.door().verdicts().taken_by_other[1]);
    EXPECT_EQ(h.dir.exists("door.log") ? h.dir.read("door.log") : "", c.log);
  }
}

TEST(UserBase, WhichOneARunReads) {
  TempDir dir;
  std::filesystem::create_directories(dir / "sbbs" / "data" / "user");
  dir.write("sbbs/data/user/user.tab", std::string());
  const auto node_users = dir / "USERS.BBS";
  const auto data = std::optional<std::filesystem::path>(dir / "sbbs" / "data");
  // No USERS.BBS: Synchronet's, through SBBSDATA.
  UserBaseChoice c = choose_user_base(std::nullopt, dir.path(), node_users, data);
  EXPECT_EQ(c.kind, UserBaseKind::user_tab);
  EXPECT_EQ(c.path, dir / "sbbs/data/user/user.tab");
  // Without SBBSDATA: USERS.BBS, missing as it is (the run ends as it always has).
  EXPECT_EQ(choose_user_base(std::nullopt, dir.path(), node_users, std::nullopt).kind,
            UserBaseKind::users_bbs);
  // The node's USERS.BBS first.
  dir.write("USERS.BBS", std::string());
  EXPECT_EQ(choose_user_base(std::nullopt, dir.path(), node_users, data).kind,
            UserBaseKind::users_bbs);
  // The option: a user.tab, a folder holding one, another file, none.
  EXPECT_EQ(
      choose_user_base(std::string("sbbs/data/user/user.tab"), dir.path(), node_users, {}).kind,
      UserBaseKind::user_tab);
  EXPECT_EQ(choose_user_base(std::string("sbbs/data"), dir.path(), node_users, {}).path,
            dir / "sbbs/data/user/user.tab");
  EXPECT_EQ(choose_user_base(std::string("/bbs/USERS.DAT"), dir.path(), node_users, {}).kind,
            UserBaseKind::users_bbs);
  EXPECT_EQ(choose_user_base(std::string("none"), dir.path(), node_users, data).kind,
            UserBaseKind::none);
}

TEST(UserBase, NoneRunsWithoutADuplicateCheckAndSaysSo) {
  RemoteCaller h;
  h.setup().options.user_base = "none";
  h.setup().caller.numbers[0] = split_number("217-555-1234");
  EXPECT_EQ(h.call([&] { h.door().dup_check(); }), std::nullopt) << "no USERS.BBS is needed";
  EXPECT_FALSE(h.door().verdicts().taken_by_other[0]);
  EXPECT_NE(h.screen_text().find("No duplicate check (--user-base none)"), std::string::npos);
}

// Synchronet: DOOR32.SYS (no number), the user base in data/user/user.tab, no USERS.BBS.
// The number comes from the caller's user.tab line, is shown and offered once, and the
// upgrade goes into MODUSER.DAT.
TEST(UserTab, WholeRunOnSynchronetsFiles) {
  CallbackWorld w;
  w.caller_calls_in("1");
  w.caller_answers_at("555-1234");
  w.caller_types_the_password();
  w.node.write_to(w.dir.path());
  std::filesystem::remove(w.dir / "EXITINFO.BBS");
  std::filesystem::remove(w.dir / "USERS.BBS");
  sim::Door32Sys d;
  d.alias = "Ada";
  d.speed = "2400";
  d.level = "10";
  d.user_number = "2";
  w.dir.write("DOOR32.SYS", sim::door32_sys(d));
  std::filesystem::create_directories(w.dir / "data" / "user");
  w.dir.write("data/user/user.tab",
              sim::user_tab({{"Sysop", "", "217-555-0001", 0, 99, ""},
                             {"Ada", "Ada Lovelace", "217-555-1234", 0, 10, ""}}));
  w.setup().options.synchronet_data = w.dir / "data";
  w.setup().options.synchronet_host = true;
  EXPECT_EQ(w.door().run(), 0);
  EXPECT_EQ(w.why(), EndReason::validated);
  EXPECT_EQ(w.dir.read("MODUSER.DAT"), "0\n50\n50\nA\n");
  const std::string seen = w.caller.received();
  EXPECT_NE(seen.find("<1>  555-1234"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("<2>"), std::string::npos) << "the one number is offered once";
}

}  // namespace
}  // namespace rv::test
