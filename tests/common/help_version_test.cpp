// --help and --version of the three programs: what each prints, where, and the status.
#include "common/help_version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace rv {
namespace {

// Everything written to a temporary stream.
std::string contents(std::FILE* f) {
  // The stream has just been written and stands at its end. C also requires repositioning between
  // writing and reading the same stream.
  std::rewind(f);
  std::string out;
  // c is an int so that EOF stays distinct from a byte of 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  return out;
}

struct Printed {
  // Empty when the argument was neither option and the program should go on; otherwise the exit
  // status.
  std::optional<int> status;
  std::string text;
};

Printed run(std::string_view arg) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  Printed p;
  // The usage text comes from a callback that is handed the output stream, so the temporary file
  // catches it.
  p.status = help_or_version(
      arg, "rellset", [](std::FILE* to) { std::fputs("usage: x\n", to); }, f);
  p.text = contents(f);
  std::fclose(f);
  return p;
}

TEST(HelpVersion, HelpPrintsTheUsageAndEndsWithZero) {
  const Printed p = run("--help");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.text, "usage: x\n");
}

TEST(HelpVersion, VersionPrintsTheNameAndTheProjectsVersion) {
  const Printed p = run("--version");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.text, "rellset " RELLAVOX_VERSION "\n");
  EXPECT_EQ(version_line("rellavox-demo"), "rellavox-demo " RELLAVOX_VERSION);
}

TEST(HelpVersion, AnyOtherArgumentIsLeftToTheProgram) {
  // Near misses, longer and shorter: only the exact words count, so "--version=1" prints nothing.
  for (const char* arg : {"", "-h", "--helpx", "--version=1", "help", "--check"}) {
    const Printed p = run(arg);
    EXPECT_EQ(p.status, std::nullopt) << arg;
    EXPECT_EQ(p.text, "") << arg;
  }
}

}  // namespace
}  // namespace rv
