// The door's own options: the history's path and the two limits, their defaults, "off",
// values that cannot be used (the default kept and said), arguments a BBS passes out of
// habit (ignored), unknown options (refused), the commands, and --help's option block.
#include "door/terms/door_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace rv::test {
namespace {

// Puts the program name in front, because the arguments proper begin at index 1. The array has no
// null pointer at its end as a real argv has, so the count alone bounds it. A test that doesn't
// look at the messages leaves problems null.
DoorOptions parse(std::vector<const char*> args, std::string* problems = nullptr) {
  args.insert(args.begin(), "rellavox");
  return parse_door_options(static_cast<int>(args.size()), args.data(), problems);
}

TEST(DoorOptions, DefaultsAndValues) {
  const DoorOptions none = parse({});
  EXPECT_FALSE(none.history_file);
  EXPECT_EQ(none.number_limit, 3);
  EXPECT_EQ(none.account_limit, 3);

  // The limits expected after parsing and the exact text reported; an empty text means nothing was
  // said.
  struct Case {
    std::vector<const char*> args;
    int number, account;
    const char* problems;
  };
  // 999 is the top of the range and 1000 the first count past it, while "off" and 0 both come out
  // as 0. A bad value costs its own option alone: with "--account-limit 2 --number-limit x" the
  // account limit is still 2 and the number limit stays 3. In the last row --number-limit finds an
  // option where its value should be, so it keeps 3 and leaves --account-limit to be read with its
  // 2.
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
    // Made anew for each row, so a message from an earlier row can't end up in this comparison.
    std::string problems;
    const DoorOptions o = parse(c.args, &problems);
    // The failure text reads args[0], so a row here needs at least one argument.
    EXPECT_EQ(o.number_limit, c.number) << c.args[0];
    EXPECT_EQ(o.account_limit, c.account) << c.args[0];
    EXPECT_EQ(problems, c.problems);
  }
}

TEST(DoorOptions, HistoryFile) {
  std::string problems;
  EXPECT_EQ(parse({"--history-file", "/bbs/data/callback.his"}).history_file,
            std::filesystem::path("/bbs/data/callback.his"));
  // The option stands last with nothing after it: the path stays unset and the message names the
  // default file.
  EXPECT_FALSE(parse({"--history-file"}, &problems).history_file);
  EXPECT_EQ(problems, "--history-file needs a path; using RELLAVOX.HIS\n");
}

// Adds the program name as parse does, so command_at counts from it: the first argument of a row
// is index 1.
DoorCommandLine read(std::vector<const char*> args) {
  args.insert(args.begin(), "rellavox");
  return read_door_command_line(static_cast<int>(args.size()), args.data());
}

TEST(DoorCommandLine, UnknownOptionsRefuseARunAndOthersAreIgnored) {
  // The refusal expected word for word; empty means the arguments don't stop the run.
  struct Case {
    std::vector<const char*> args;
    const char* refused;
  };
  // Two leading dashes make an argument an option that must be known, so even a bare "--" is
  // refused, while "-", "-N3" and "/B" pass. A near miss brings a suggestion and a name like
  // nothing known does not. "--number-limit=2" is refused as a whole word, since a value comes as
  // the next argument. --modem and --days are known but belong to a command that isn't given here.
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{"/B", "-N3", "COM1", "-", "--number-limit", "2"}, ""},  // a BBS's own arguments
           {{"--histroy"}, "unknown option --histroy (did you mean --history?)"},
           {{"--numbr-limit", "2"}, "unknown option --numbr-limit (did you mean --number-limit?)"},
           {{"--frobnicate"}, "unknown option --frobnicate"},
           {{"--"}, "unknown option --"},
           {{"--number-limit=2"}, "unknown option --number-limit=2 (did you mean --number-limit?)"},
           {{"--modem"}, "--modem goes with --check"},
           {{"--days", "3"}, "--days goes with --history"},
           // A value is never taken for an option, nor an option for a value.
           {{"--history-file", "--bogus"}, "unknown option --bogus"},
           {{"--history-file", "-x"}, ""},
           {{"--bogus", "--other"}, "unknown option --bogus"},  // the first one is named
       }) {
    const DoorCommandLine line = read(c.args);
    // No row holds a command, not even the misspelt --histroy, whose suggestion must not be run in
    // its place.
    EXPECT_EQ(line.command, "");
    EXPECT_EQ(line.refused, c.refused) << testing::PrintToString(c.args);
  }
  // The name is 10002 characters long with its dashes. The message keeps the first 40, two dashes
  // and 38 letters, and marks the cut with three dots.
  const std::string huge = "--" + std::string(10000, 'x');
  EXPECT_EQ(read({huge.c_str()}).refused, "unknown option --" + std::string(38, 'x') + "...");
}

TEST(DoorCommandLine, TheFirstCommandRunsAndReadsItsOwnArguments) {
  // The command expected to run and its index, counted with the program name at 0.
  struct Case {
    std::vector<const char*> args;
    const char* command;
    int at;
  };
  // A command anywhere lifts the refusal: in the second row --bogus stands at 1, before --history
  // at 2, and refused is still empty. Of two commands the one further left wins, whichever they
  // are, as --version and --help show.
  for (const Case& c : std::vector<Case>{
           {{"--check", "--bogus"}, "--check", 1},  // --check judges its own arguments
           {{"--bogus", "--history", "--days", "2"}, "--history", 2},
           {{"/B", "--version", "--help"}, "--version", 2},
           {{"--help", "--check"}, "--help", 1},
       }) {
    const DoorCommandLine line = read(c.args);
    EXPECT_EQ(line.command, c.command) << testing::PrintToString(c.args);
    EXPECT_EQ(line.command_at, c.at);
    EXPECT_EQ(line.refused, "");
  }
  // Without a command the same call also hands back the parsed options and their problems. A bad
  // value is reported there and doesn't fill refused, so the run can go on with the default.
  const DoorCommandLine run = read({"--account-limit", "off", "--number-limit", "x"});
  EXPECT_EQ(run.options.account_limit, 0);
  EXPECT_EQ(run.problems, "--number-limit takes a count 0 to 999 or off; keeping 3\n");
}

// Reads a file of the source tree whole, white space included. A file that can't be opened gives
// an empty string, which the caller has to check for.
std::string source_file(const char* path) {
  std::ifstream in(std::string(RELLAVOX_SOURCE_DIR) + "/" + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --help's one block names every option, each on a line of its own under 80 columns, and
// the manual page describes every one of them.
TEST(DoorCommandLine, HelpAndTheManualNameEveryOption) {
  const std::string help = door_options_help();
  const std::string manual = source_file("man/rellavox.1");
  // Stops here if the page couldn't be read; otherwise each name below would be reported as
  // missing from it.
  ASSERT_FALSE(manual.empty());
  // The blank looked for after the name keeps a short name from being found inside a longer one,
  // as --history would be in --history-file.
  for (std::string_view name : door_option_names()) {
    // On its own, or after its short name ("-D, --drop-file PATH").
    EXPECT_TRUE(help.find("  " + std::string(name) + " ") != std::string::npos ||
                help.find(", " + std::string(name) + " ") != std::string::npos)
        << name;
    std::string escaped;  // as roff writes it: \-\-number\-limit
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(escaped), std::string::npos) << name << " is not in man/rellavox.1";
  }
  // lf - at is the line's length without its line feed, so 79 is the longest line allowed. The
  // next line starts one past the line feed.
  for (std::size_t at = 0, lf; (lf = help.find('\n', at)) != std::string::npos; at = lf + 1)
    EXPECT_LE(lf - at, 79u) << help.substr(at, lf - at);
  // rfind with position 0 can match at the very start alone, so this pins how the text begins and
  // leaves what follows free.
  EXPECT_EQ(door_usage_lines().rfind(
                "usage: rellavox [OPTION]...\n       rellavox --check [DIR] "
                "[--carrier SOURCE] [--dial-pause S] [--dial PORT] [--stdio] [--modem]\n",
                0),
            0u)
      << door_usage_lines();
}

}  // namespace
}  // namespace rv::test

namespace rv::test {
namespace {

// Both spellings set the same field, and the path is kept as typed, be it a file or a relative
// folder. A missing path is reported under the long name even when -D was typed.
TEST(DoorOptions, DropFile) {
  std::string problems;
  EXPECT_FALSE(parse({}).drop_file);
  EXPECT_EQ(parse({"-D", "/sbbs/node1/DOOR.SYS"}).drop_file, "/sbbs/node1/DOOR.SYS");
  EXPECT_EQ(parse({"--drop-file", "../node2"}).drop_file, "../node2");
  EXPECT_FALSE(parse({"-D"}, &problems).drop_file);
  EXPECT_EQ(problems,
            "--drop-file needs the drop file or its folder; looking in the node directory\n");
}

// The modem's options: where the carrier comes from, the pause before the dial and the
// dial's answer wait.
TEST(DoorOptions, CarrierSourceAndDialTimings) {
  const DoorOptions none = parse({});
  EXPECT_EQ(none.carrier, CarrierSource::automatic);
  EXPECT_EQ(none.dial_pause_s, 3);
  EXPECT_EQ(none.dial_wait_s, 60);
  // Expected values in the order of the rows: carrier, pause before the dial, wait for the answer,
  // then the reported text.
  struct Case {
    std::vector<const char*> args;
    CarrierSource carrier;
    int pause, wait;
    const char* problems;
  };
  // The two times share the upper bound of 600 but not the lower: a pause of 0 is accepted, a wait
  // of 0 is not. 601 is the first value past the range. A refused value leaves the default, so the
  // rows with a message expect automatic, 3 and 60 throughout.
  for (const Case& c : std::vector<Case>{
           {{"--carrier", "results"}, CarrierSource::results, 3, 60, ""},
           {{"--carrier", "line", "--dial-pause", "8"}, CarrierSource::line, 8, 60, ""},
           {{"--dial-pause", "0", "--dial-wait", "600"}, CarrierSource::automatic, 0, 600, ""},
           {{"--carrier", "modem"},
            CarrierSource::automatic,
            3,
            60,
            "--carrier takes line, results or auto; keeping auto\n"},
           {{"--dial-wait", "0"},
            CarrierSource::automatic,
            3,
            60,
            "--dial-wait takes seconds 1 to 600; keeping 60\n"},
           {{"--dial-pause", "601"},
            CarrierSource::automatic,
            3,
            60,
            "--dial-pause takes seconds 0 to 600; keeping 3\n"},
       }) {
    std::string problems;
    const DoorOptions o = parse(c.args, &problems);
    EXPECT_EQ(o.carrier, c.carrier) << c.args[0];
    EXPECT_EQ(o.dial_pause_s, c.pause) << c.args[0];
    EXPECT_EQ(o.dial_wait_s, c.wait) << c.args[0];
    EXPECT_EQ(problems, c.problems) << c.args[0];
  }
}

}  // namespace
}  // namespace rv::test
