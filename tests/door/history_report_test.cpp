// The report of `rellavox --history` on a sample history: the table and the summary, byte
// for byte, and the filters. The program itself: tests/real/history_command_test.cpp.
#include "door/history/history_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "door/support/history_sample.h"
#include "harness/temp_dir.h"
#include "sim/virtual_clock.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

// 2026-12-23 00:00 +01:00.
const std::int64_t kNow = VirtualClock::at(2026, 12, 22, 23, 0);

// The expected text is compared byte for byte, so it fixes the layout too. Each column is as wide
// as its widest cell plus two spaces: the 13 characters of the escaped Bob set the caller column.
// Empty fields show as "-". Outcomes are sorted by count, largest first, and ties by name, so busy
// comes before limit reached. An attempt refused by a limit counts as failed, and the per-day
// counts 1 + 2 + 3 add up to the 6 attempts.
TEST(HistoryReport, TheLastSevenDaysTableAndSummary) {
  // A default filter means seven days, every caller and every number.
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
  // kNow is midnight at +01:00, so one day back reaches exactly the start of 22 December and both
  // attempts of the 21st drop out. The outcome counts then line up behind "limit reached", the
  // longest outcome left.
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
  // Narrowings combine: an attempt has to lie in the 30 days and match the caller as well.
  caller.days = 30;
  const std::string eve = history_report(lines, caller, kNow);
  // The text before the first blank line is the title, which repeats the caller as the filter
  // spells it, EVE, though the row shows eve.
  EXPECT_EQ(eve.substr(0, eve.find("\n\n")), "Callback attempts of the last 30 days, caller EVE");
  EXPECT_NE(eve.find("1 attempt, 0 validated, 1 failed\n"), std::string::npos) << eve;

  // A part of the name, in any letter case, finds the caller; what no name holds, nobody.
  struct NamePart {
    const char* wanted;
    const char* found;  // the first attempt's row, from its caller on
  };
  // The two spaces after each name hold because the column shrinks to the rows left: Ada's 12
  // characters are padded to 13 when Bob is in the table, but not when she is listed alone.
  for (const NamePart& c : std::vector<NamePart>{{"ada", "Ada Lovelace  217-555-1234"},
                                                 {"LOVE", "Ada Lovelace  217-555-1234"},
                                                 {"bOB", "Bob \\e[2J\\x9B  312-555-9876"},
                                                 {"ada lovelace", "Ada Lovelace  217-555-1234"}}) {
    HistoryFilter f;
    f.caller = c.wanted;
    f.days = 30;
    const std::string r = history_report(lines, f, kNow);
    EXPECT_NE(r.find(c.found), std::string::npos) << c.wanted << "\n" << r;
  }
  // The name must contain the wanted text, not the reverse, so a longer name than Ada's finds
  // nobody. The "x" shows that the name itself is searched and not its printed form, where Bob's
  // byte 9B appears as \x9B.
  for (const char* nobody : {"adam", "Ada Lovelace Byron", "x"}) {
    HistoryFilter f;
    f.caller = nobody;
    f.days = 30;
    // With no attempt left, the table's place is taken by "(none)" and the summary still follows
    // with zero counts.
    EXPECT_NE(history_report(lines, f, kNow).find("(none)\n\n0 attempts"), std::string::npos)
        << nobody;
  }

  // The number as the limits compare it: another spelling, an area code or none.
  for (const char* number : {"(312) 555-9876", "5559876", "1-312-555-9876"}) {
    // Days stay at the default, and Bob's attempts of the 21st and 22nd are the 2 expected for
    // each spelling.
    HistoryFilter f;
    f.number = number;
    const std::string r = history_report(lines, f, kNow);
    EXPECT_NE(r.find("2 attempts, 0 validated, 2 failed\n"), std::string::npos) << number << r;
  }
  // A missing area code matches, but a different one does not, even with the same seven digits.
  HistoryFilter other_area;
  other_area.number = "404-555-9876";
  EXPECT_NE(history_report(lines, other_area, kNow).find("(none)\n\n0 attempts"),
            std::string::npos);
}

// What the command printed on each stream, and its status.
struct CommandRun {
  int status = -1;
  std::string out, err;
};
// Runs the command with its two streams caught in temporary files. The huge day count keeps the
// age of the sample's lines from mattering.
CommandRun run_command(const TempDir& dir, FileOps& files) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  VirtualClock clock(kNow);
  CommandRun r;
  r.status = run_history_command({"--days", "100000"}, dir.path(), clock, out, err, files);
  for (auto [f, text] : {std::pair{out, &r.out}, std::pair{err, &r.err}}) {
    // The command left the position at the end of what it wrote; without going back, the read
    // would find nothing.
    std::rewind(f);
    char buf[4096];
    // The buffer has no terminating zero, so exactly the n bytes read are appended; a count of 0
    // ends the loop.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text->append(buf, n);
    std::fclose(f);
  }
  return r;
}

// A read of the history that fails is the failure it is, with its reason, never a report
// of the attempts that happened to be read before it.
TEST(HistoryReport, AFailedReadIsAProblemNotAShorterReport) {
  TempDir dir;
  dir.write("RELLAVOX.HIS", kSample);
  const std::string path = (dir.path() / "RELLAVOX.HIS").string();
  // The first read fails before any byte has arrived, the second after 100 bytes are already in
  // hand; both must give the same result.
  for (const int nth : {1, 2}) {
    FaultyFileOps faulty;
    // Reads of 100 bytes each, so the second one is met inside the file.
    faulty.only_for("RELLAVOX.HIS").fail(FileCall::read, nth, EIO).shorten(FileCall::read, 100, 0);
    const CommandRun r = run_command(dir, faulty);
    EXPECT_EQ(r.status, 1) << nth;
    // Nothing may reach the output stream before the whole file has been read, or a partial report
    // would stand there.
    EXPECT_EQ(r.out, "") << nth;
    EXPECT_EQ(r.err,
              "rellavox: cannot read the callback history " + path + ": Input/output error\n")
        << nth;
  }
  // The same 100-byte pieces without the error give status 0 and a full report, so the failures
  // above come from EIO and not from the short reads.
  FaultyFileOps pieces;
  pieces.shorten(FileCall::read, 100, 0);
  const CommandRun whole = run_command(dir, pieces);
  EXPECT_EQ(whole.status, 0);
  // The limits section closes the report, so finding it at the very end shows the output was not
  // cut off.
  EXPECT_TRUE(whole.out.ends_with("reached a limit:\n  number 312-555-9876 (refused 1 time)\n"))
      << whole.out;
  EXPECT_EQ(whole.err, "");
}

}  // namespace
}  // namespace rv::test
