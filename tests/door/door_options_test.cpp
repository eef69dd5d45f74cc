// The door's own options: the history's path and the two limits, their defaults, "off",
// values that cannot be used (the default kept and said), and arguments a BBS passes out
// of habit (ignored).
#include "door/core/door_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace rv::test {
namespace {

DoorOptions parse(std::vector<const char*> args, std::string* problems = nullptr) {
  args.insert(args.begin(), "rellavox");
  return parse_door_options(static_cast<int>(args.size()), args.data(), problems);
}

TEST(DoorOptions, DefaultsAndValues) {
  const DoorOptions none = parse({});
  EXPECT_FALSE(none.history_file);
  EXPECT_EQ(none.number_limit, 3);
  EXPECT_EQ(none.account_limit, 3);

  struct Case {
    std::vector<const char*> args;
    int number, account;
    const char* problems;
  };
  for (const Case& c : std::vector<Case>{
           {{"--number-limit", "1", "--account-limit", "10"}, 1, 10, ""},
           {{"--number-limit", "off", "--account-limit", "0"}, 0, 0, ""},
           {{"--number-limit", "999"}, 999, 3, ""},
           {{"/B", "-N3", "--number-limit", "2", "COM1"}, 2, 3, ""},  // a BBS's own arguments
           {{"--number-limit", "1000"},
            3,
            3,
            "--number-limit takes a count 0 to 999 or off; keeping 3\n"},
           {{"--account-limit", "-1"},
            3,
            3,
            "--account-limit takes a count 0 to 999 or off; keeping 3\n"},
           {{"--account-limit", "2", "--number-limit", "x"},
            3,
            2,
            "--number-limit takes a count 0 to 999 or off; keeping 3\n"},
           {{"--number-limit"}, 3, 3, "--number-limit takes a count 0 to 999 or off; keeping 3\n"},
           {{"--number-limit", "--account-limit", "2"},
            3,
            2,
            "--number-limit takes a count 0 to 999 or off; keeping 3\n"},
       }) {
    std::string problems;
    const DoorOptions o = parse(c.args, &problems);
    EXPECT_EQ(o.number_limit, c.number) << c.args[0];
    EXPECT_EQ(o.account_limit, c.account) << c.args[0];
    EXPECT_EQ(problems, c.problems);
  }
}

TEST(DoorOptions, HistoryFile) {
  std::string problems;
  EXPECT_EQ(parse({"--history-file", "/bbs/data/callback.his"}).history_file,
            std::filesystem::path("/bbs/data/callback.his"));
  EXPECT_FALSE(parse({"--history-file"}, &problems).history_file);
  EXPECT_EQ(problems, "--history-file needs a path; using RELLAVOX.HIS\n");
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

TEST(DoorOptions, DropFile) {
  std::string problems;
  EXPECT_FALSE(parse({}).drop_file);
  EXPECT_EQ(parse({"-D", "/sbbs/node1/DOOR.SYS"}).drop_file, "/sbbs/node1/DOOR.SYS");
  EXPECT_EQ(parse({"--drop-file", "../node2"}).drop_file, "../node2");
  EXPECT_FALSE(parse({"-D"}, &problems).drop_file);
  EXPECT_EQ(problems, "-D needs the drop file or its folder; looking in the node directory\n");
}

}  // namespace
}  // namespace rv::test
