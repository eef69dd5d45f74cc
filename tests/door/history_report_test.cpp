// `rellavox --history` on a sample history: the table and the summary, byte for byte, the
// filters, and a history that is only read.
#include "door/core/history_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "common/platform/sim/virtual_clock.h"
#include "harness/temp_dir.h"

namespace rv::test {
namespace {

// Runs of three nodes over two weeks, a hold and a limit line, a name with ESC and a byte
// above 127, an older format and a line that is none.
const std::string kSample =
    "RVH1|2026-12-20T19:02:11+01:00|COM1|node1|r1|hold|Ada Lovelace|217-555-1234||local||\n"
    "RVH1|2026-12-20T19:03:40+01:00|COM1|node1|r1|call|Ada Lovelace|217-555-1234|555-1234|local|"
    "validated|validated, access upgraded\n"
    "RVH1|2026-12-21T08:15:00+01:00|COM2|node2|r2|call|Bob \\e[2J\\x9B|312-555-9876|"
    "1-312-555-9876|long distance|busy|no carrier on callback\n"
    "RVH1|2026-12-21T08:10:00+01:00|COM2|node2|r3|call|Carol||||caller quit before the call|"
    "caller quit at the selection\n"
    "RVH1|2026-12-22T20:05:00+01:00|COM1|node1|r4|limit|Bob \\e[2J\\x9B|312-555-9876||"
    "long distance|limit reached|number called 3 times in 24 hours\n"
    "RVH1|2026-12-22T20:06:30+01:00|COM1|node1|r4|call|Bob \\e[2J\\x9B|312-555-9876||"
    "long distance|limit reached|caller picked a number that may not be called\n"
    "RVH1|2026-12-10T10:00:00+01:00|COM1|node1|r0|call|Old|555-0000|555-0000|local|validated|"
    "validated, access upgraded\n"
    "RVH2|a later format|\n"
    "not a line at all\n"
    "RVH1|2026-12-22T21:00:00+01:00|COM1|node1|r5|call|Dave|555-4321|555-4321|local|no carrier|"
    "no carrier on callback\n"
    "RVH1|2026-12-22T21:30:00+01:00|COM3|node3|r6|call|eve|555-7777|555-7777|local|no carrier|"
    "no carrier on callback\n"
    "RVH1|2026-12-22T21:31:00+01:00|COM3|node3|r7|call|Eve|555-7777|555-7777|local|validat";

// 2026-12-23 00:00 +01:00.
const std::int64_t kNow = VirtualClock::at(2026, 12, 22, 23, 0);

TEST(HistoryReport, TheLastSevenDaysTableAndSummary) {
  EXPECT_EQ(history_report(read_history_lines(kSample), HistoryFilter{}, kNow),
            "Callback attempts of the last 7 days\n"
            "\n"
            "time                       node        caller         number        route"
            "          outcome\n"
            "2026-12-20T19:03:40+01:00  COM1 node1  Ada Lovelace   217-555-1234  local"
            "          validated\n"
            "2026-12-21T08:10:00+01:00  COM2 node2  Carol          -             -"
            "              caller quit before the call\n"
            "2026-12-21T08:15:00+01:00  COM2 node2  Bob \\e[2J\\x9B  312-555-9876  long distance"
            "  busy\n"
            "2026-12-22T20:06:30+01:00  COM1 node1  Bob \\e[2J\\x9B  312-555-9876  long distance"
            "  limit reached\n"
            "2026-12-22T21:00:00+01:00  COM1 node1  Dave           555-4321      local"
            "          no carrier\n"
            "2026-12-22T21:30:00+01:00  COM3 node3  eve            555-7777      local"
            "          no carrier\n"
            "\n"
            "6 attempts, 1 validated, 5 failed\n"
            "failed by outcome:\n"
            "  no carrier                   2\n"
            "  busy                         1\n"
            "  caller quit before the call  1\n"
            "  limit reached                1\n"
            "per day:\n"
            "  2026-12-20  1 attempt, 1 validated\n"
            "  2026-12-21  2 attempts, 0 validated\n"
            "  2026-12-22  3 attempts, 0 validated\n"
            "reached a limit:\n"
            "  number 312-555-9876 (refused 1 time)\n");
}

TEST(HistoryReport, NarrowedByDaysCallerAndNumber) {
  const std::vector<HistoryEntry> lines = read_history_lines(kSample);
  HistoryFilter one_day;
  one_day.days = 1;
  EXPECT_EQ(history_report(lines, one_day, kNow),
            "Callback attempts of the last 1 day\n"
            "\n"
            "time                       node        caller         number        route"
            "          outcome\n"
            "2026-12-22T20:06:30+01:00  COM1 node1  Bob \\e[2J\\x9B  312-555-9876  long distance"
            "  limit reached\n"
            "2026-12-22T21:00:00+01:00  COM1 node1  Dave           555-4321      local"
            "          no carrier\n"
            "2026-12-22T21:30:00+01:00  COM3 node3  eve            555-7777      local"
            "          no carrier\n"
            "\n"
            "3 attempts, 0 validated, 3 failed\n"
            "failed by outcome:\n"
            "  no carrier     2\n"
            "  limit reached  1\n"
            "per day:\n"
            "  2026-12-22  3 attempts, 0 validated\n"
            "reached a limit:\n"
            "  number 312-555-9876 (refused 1 time)\n");

  HistoryFilter caller;
  caller.caller = "EVE";
  caller.days = 30;
  const std::string eve = history_report(lines, caller, kNow);
  EXPECT_EQ(eve.substr(0, eve.find("\n\n")), "Callback attempts of the last 30 days, caller EVE");
  EXPECT_NE(eve.find("1 attempt, 0 validated, 1 failed\n"), std::string::npos) << eve;

  // The number as the limits compare it: another spelling, an area code or none.
  for (const char* number : {"(312) 555-9876", "5559876", "1-312-555-9876"}) {
    HistoryFilter f;
    f.number = number;
    const std::string r = history_report(lines, f, kNow);
    EXPECT_NE(r.find("2 attempts, 0 validated, 2 failed\n"), std::string::npos) << number << r;
  }
  HistoryFilter other_area;
  other_area.number = "404-555-9876";
  EXPECT_NE(history_report(lines, other_area, kNow).find("(none)\n\n0 attempts"),
            std::string::npos);
}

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

  // Without a history: said so, nothing created.
  TempDir empty;
  const std::string none =
      run("cd '" + empty.path().string() + "' && '" + bin + "' --history 2>&1");
  EXPECT_NE(none.find("rellavox: cannot read the callback history ./RELLAVOX.HIS: No such file"),
            std::string::npos)
      << none;
  EXPECT_TRUE(none.ends_with("[exit 1]"));
  EXPECT_TRUE(empty.entries().empty());
  EXPECT_TRUE(run("'" + bin + "' --history --days 0 2>&1").ends_with("[exit 2]"));
  EXPECT_TRUE(run("'" + bin + "' --history --bogus 2>&1").ends_with("[exit 2]"));
}

}  // namespace
}  // namespace rv::test
