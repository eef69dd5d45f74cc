// The --on-validated program run for real: no shell between the door and the program (a
// name full of shell syntax reaches it as one argument and runs nothing), its exit status
// reported, a program that does not end killed after the bound, one that cannot be found
// reported as not started.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/platform/posix/system_clock.h"
#include "door/host/command_runner.h"
#include "harness/temp_dir.h"

namespace rv::test {
namespace {

TEST(ValidatedCommand, ShellSyntaxInANameIsOneArgumentAndRunsNothing) {
  TempDir dir;
  SystemClock clock;
  // A shell would run the touch in the door's working directory.
  const std::string name = "Ada $(touch rellavox-pwned); touch x 'q' \"r\"\nz";
  const CommandOutcome o =
      system_command_runner().run({"touch", (dir / name).string()}, clock, 10000);
  ASSERT_TRUE(o.started) << o.error;
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / name)) << "the whole name is one file name";
  EXPECT_FALSE(std::filesystem::exists("rellavox-pwned")) << "no shell ran the $(...)";
  EXPECT_FALSE(std::filesystem::exists("x"));
  EXPECT_EQ(dir.entries().size(), 1u);
}

TEST(ValidatedCommand, StatusTimeOutAndAMissingProgram) {
  SystemClock clock;
  const CommandOutcome failed = system_command_runner().run({"false"}, clock, 10000);
  EXPECT_TRUE(failed.exited);
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(outcome_text(failed, 10000), "exited with status 1");

  // Waits for the bound, then kills it by its process id.
  const CommandOutcome slow = system_command_runner().run({"sleep", "60"}, clock, 300);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_FALSE(slow.exited);
  EXPECT_EQ(slow.signal, 9);

  const CommandOutcome missing =
      system_command_runner().run({"no-such-program-rellavox"}, clock, 1000);
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(outcome_text(missing, 1000),
            "could not be started: no-such-program-rellavox not found in PATH");
}

// Its standard input is /dev/null, never the door's (the caller may be on it).
TEST(ValidatedCommand, StandardInputIsEmpty) {
  SystemClock clock;
  const CommandOutcome o =
      system_command_runner().run({"sh", "-c", "read line && exit 3; exit 0"}, clock, 10000);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exit_status, 0);
}

}  // namespace
}  // namespace rv::test
