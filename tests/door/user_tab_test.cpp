// Synchronet's user base, user.tab, as the duplicate check's user base: its users in the
// file's order, deleted and inactive ones passed over, the caller's own line by alias or
// real name; which user base a run takes; no duplicate check with --user-base none; and a
// whole run on Synchronet's files (DOOR32.SYS, user.tab through SBBSDATA, MODUSER.DAT).
#include "door/host/user_tab.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "door/caller/phone_split.h"
#include "door/caller/user_scan.h"
#include "door/host/user_base.h"
#include "door/sim/host_files.h"
#include "door/sim/user_tab_file.h"
#include "harness/callback_world.h"
#include "support/faulty_file_ops.h"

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

// The field is found by counting TABs a word at a time: it must find the same TAB as a
// byte-by-byte count, whatever bytes sit beside the TABs (a TAB with its high bit set, the
// bytes next to 9, NULs) and wherever the words begin.
TEST(UserTab, FieldStartIsTheNthTab) {
  std::mt19937 rng(7);
  const std::uint8_t bytes[] = {'\t', '\t', 'a', '5', '\n', 0x89, 0x08, 0x0A, 0x00, 0xFF};
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> line(rng() % 70);
    for (std::uint8_t& b : line) b = bytes[rng() % std::size(bytes)];
    for (std::size_t n = 0; n <= 24; ++n) {
      std::size_t want = n == 0 ? 0 : std::string_view::npos, seen = 0;
      for (std::size_t i = 0; i < line.size() && n > 0; ++i)
        if (line[i] == '\t' && ++seen == n) {
          want = i + 1;
          break;
        }
      ASSERT_EQ(user_tab_field_start(line, n), want) << "round " << round << ", field " << n;
    }
  }
}

// A duplicate check over a user.tab named by --user-base.
struct TabScan {
  explicit TabScan(const std::string& tab) {
    h.dir.write("user.tab", tab);
    h.setup().options.user_base = "user.tab";
    set_text(h.setup().caller.name, "Ada Lovelace");
    h.setup().caller.level = 10;
    h.setup().caller.numbers[0] = split_number("217-555-1234");
    h.setup().caller.numbers[1] = split_number("312-555-9876");
  }
  std::string log() const { return h.dir.exists("door.log") ? h.dir.read("door.log") : ""; }
  RemoteCaller h;
};

// Read by the pass alone, and by worker threads in slices of 97 lines whose slots keep two
// (so a slice with more matches is read again whole): the same users, in the file's order.
TEST(UserTab, ThreadedScanFindsTheSameUsersInOrder) {
  std::vector<UserTabUser> users;
  for (int i = 0; i < 3000; ++i)
    users.push_back({"User" + std::to_string(i), "", "666-" + std::to_string(1000 + i), 0, 1, ""});
  users[96] = {"Last of a slice", "", "(312) 555-9876", 0, 1, ""};
  users[97] = {"Ada Lovelace", "", "217-555-1234", 0, 10, ""};
  users[98] = {"Allowed", "", "555-1234", 0, 1, ""};
  users[99] = {"Gone", "", "555-1234", 0x1, 99, ""};
  users[100] = {"Allowed too", "", "555-1234", 0, 1, ""};
  users[2999] = {"Locked", "", "x555 1234", 0, 99, ""};
  const std::string tab = sim::user_tab(users);
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "threads" : "alone");
    TabScan f(tab);
    if (threads)
      f.h.setup().user_scan_layout =
          UserScanLayout{.slice_records = 97, .parallel_from = 1, .workers = 4, .slot_records = 2};
    EXPECT_EQ(f.h.call([&] { f.h.door().dup_check(); }), std::nullopt);
    EXPECT_EQ(f.h.door().verdicts().taken_by_other, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(f.log(),
              "Same phone number as Last of a slice and locked out\r\n"
              "Same phone number as Allowed but allowed for callback\r\n"
              "Same phone number as Allowed too but allowed for callback\r\n"
              "Same phone number as Locked and locked out\r\n");
  }
}

// A user.tab that cannot be read to its end would hide the users past the failure: the
// run ends as without one, alone or with threads.
TEST(UserTab, AFailedReadEndsTheRunAsWithoutTheFile) {
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "threads" : "alone");
    std::vector<UserTabUser> users(1000, {"Grace", "", "666-1234", 0, 1, ""});
    TabScan f(sim::user_tab(users));
    if (threads)
      f.h.setup().user_scan_layout =
          UserScanLayout{.slice_records = 97, .parallel_from = 1, .workers = 3, .slot_records = 4};
    FaultyFileOps ops;
    ops.only_for("user.tab").fail(FileCall::read, 2, EIO);
    f.h.setup().files = &ops;
    EXPECT_EQ(f.h.call([&] { f.h.door().dup_check(); }), 2);
    EXPECT_NE(f.h.screen.text(1, 1, 80, 25).find("user.tab file not found, Aborting...."),
              std::string::npos);
    EXPECT_EQ(f.h.out.reports, "rellavox: cannot read " + (f.h.dir / "user.tab").string() +
                                   ": Input/output error\n");
    EXPECT_EQ(f.log(), "");
    EXPECT_EQ(ops.open_descriptors(), 0);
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
  d.comm_type = "1";  // on the BBS's modem: the callback goes out on it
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
