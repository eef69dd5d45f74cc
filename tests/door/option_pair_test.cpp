// A run's option pair as --check and --test-call take it: merged onto what came before it,
// the rest kept; a value the run would refuse is refused with the run's own words, and
// changes nothing.
#include "door/check/option_pair.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace rv::test {
namespace {

TEST(OptionPair, EachPairMergesOntoWhatCameBefore) {
  DoorOptions o;
  o.dial_line = "/dev/ttyS1";  // set before: no pair touches it
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"-D", "drops"},
      {"--user-base", "none"},
      {"--on-validated", "up {user}"},
      {"--carrier", "results"},
      {"--dial-pause", "0"},
      {"--dial-wait", "90"},
      {"--drop-file", "DOOR.SYS"},
      {"--carrier", "auto"},
  };
  for (const auto& [option, value] : pairs) EXPECT_EQ(merge_option_pair(option, value, o), "");
  EXPECT_EQ(o.drop_file, std::filesystem::path("DOOR.SYS"));  // the later one wins
  EXPECT_EQ(o.user_base, "none");
  EXPECT_EQ(o.on_validated, "up {user}");
  EXPECT_EQ(o.carrier, CarrierSource::automatic);  // back to the default, given again
  EXPECT_EQ(o.dial_pause_s, 0);
  EXPECT_EQ(o.dial_wait_s, 90);
  EXPECT_EQ(o.dial_line, "/dev/ttyS1");
  EXPECT_EQ(o.number_limit, kDefaultNumberLimit);
}

TEST(OptionPair, AValueTheRunRefusesIsToldAndChangesNothing) {
  struct Case {
    std::string option, value, problem;
  };
  for (const Case& c : std::vector<Case>{
           {.option = "--carrier",
    .value = "dcd",
    .problem = "--carrier takes line, results or auto; keeping auto\n"},
           {.option = "--dial-pause",
           .value = "601",
           .problem = "--dial-pause takes seconds 0 to 600; keeping 3\n"},
           {.option = "--dial-wait",
           .value = "0",
           .problem = "--dial-wait takes seconds 1 to 600; keeping 60\n"},
           // A value is never another option, as in a run.
           {.option = "--drop-file",
           .value = "--modem",
           .problem = "--drop-file needs the drop file or its folder; looking in the node "
                      "directory\n"},
           {.option = "--on-validated",
           .value = "",
           .problem =
                "--on-validated needs a program to run (it names no program); running none\n"},
       }) {
    // What an earlier pair set stays, and the message names the run's default.
    DoorOptions o;
    o.carrier = CarrierSource::line;
    o.dial_pause_s = 7;
    o.dial_wait_s = 20;
    o.drop_file = "EXITINFO.BBS";
    EXPECT_EQ(merge_option_pair(c.option, c.value, o), c.problem) << c.option;
    EXPECT_EQ(o.carrier, CarrierSource::line) << c.option;
    EXPECT_EQ(o.dial_pause_s, 7) << c.option;
    EXPECT_EQ(o.dial_wait_s, 20) << c.option;
    EXPECT_EQ(o.drop_file, std::filesystem::path("EXITINFO.BBS")) << c.option;
    EXPECT_FALSE(o.on_validated) << c.option;
  }
}

}  // namespace
}  // namespace rv::test
