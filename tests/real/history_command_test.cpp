// `rellavox --history` as a program, in a node directory holding the sample history: the
// table on standard output, the file as it was, and the exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "door/support/history_sample.h"
#include "harness/temp_dir.h"

namespace rv::test {
namespace {

std::string run(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  return out + "[exit " + std::to_string(WEXITSTATUS(status)) + "]";
}

// The program itself, in a node directory holding the history under a small-letter name:
// the table on standard output, the file as it was.
TEST(HistoryReport, TheCommandReadsTheHistoryAndNeverWritesIt) {
  TempDir dir;
  dir.write("rellavox.his", kSample);
  ::chmod((dir / "rellavox.his").c_str(), 0440);
  const std::string bin = std::string(RELLAVOX_BIN_DIR) + "/rellavox";
  const std::string out =
      run("cd '" + dir.path().string() + "' && '" + bin + "' --history --days 100000 2>&1");
  EXPECT_TRUE(out.starts_with("Callback attempts of the last 100000 days\n\ntime  ")) << out;
  EXPECT_NE(out.find("2026-12-10T10:00:00+01:00  COM1 node1  Old"), std::string::npos) << out;
  EXPECT_TRUE(
      out.ends_with("7 attempts, 2 validated, 5 failed\n"
                    "failed by outcome:\n"
                    "  no carrier                   2\n"
                    "  busy                         1\n"
                    "  caller quit before the call  1\n"
                    "  limit reached                1\n"
                    "per day:\n"
                    "  2026-12-10  1 attempt, 1 validated\n"
                    "  2026-12-20  1 attempt, 1 validated\n"
                    "  2026-12-21  2 attempts, 0 validated\n"
                    "  2026-12-22  3 attempts, 0 validated\n"
                    "reached a limit:\n"
                    "  number 312-555-9876 (refused 1 time)\n[exit 0]"))
      << out;
  EXPECT_EQ(dir.read("rellavox.his"), kSample);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"rellavox.his"});

  // A new node without a history: nothing wrong, nothing to show, nothing created; the
  // same for a --history-file that is not there yet.
  TempDir empty;
  for (const std::string& args : {std::string(), std::string(" --history-file shared.his")}) {
    const std::string none =
        run("cd '" + empty.path().string() + "' && '" + bin + "' --history" + args + " 2>&1");
    const std::string file = args.empty() ? "./RELLAVOX.HIS" : "./shared.his";
    EXPECT_EQ(none, "no callbacks yet: there is no callback history at " + file +
                        " (the door starts it with its first run)\n[exit 0]");
    EXPECT_TRUE(empty.entries().empty());
  }
  // A history that cannot be opened for another reason is a problem (here its path runs
  // through a file).
  TempDir refused;
  refused.write("plain", "");
  const std::string through = run("cd '" + refused.path().string() + "' && '" + bin +
                                  "' --history --history-file plain/RELLAVOX.HIS 2>&1");
  EXPECT_EQ(through, "rellavox: cannot read the callback history ./plain/RELLAVOX.HIS: " +
                         std::string(std::strerror(ENOTDIR)) + "\n[exit 1]");
  EXPECT_TRUE(run("'" + bin + "' --history --days 0 2>&1").ends_with("[exit 2]"));
  EXPECT_TRUE(run("'" + bin + "' --history --bogus 2>&1").ends_with("[exit 2]"));
}

}  // namespace
}  // namespace rv::test
