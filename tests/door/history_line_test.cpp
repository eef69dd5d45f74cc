// The callback history's line format: fields escaped so that no byte of a name can end a
// line, add a field or drive a terminal; lines read back exactly as written; anything else
// skipped.
#include "door/history/history_line.h"

#include <gtest/gtest.h>

namespace rv::test {
namespace {

HistoryEntry sample() {
  HistoryEntry e;
  e.time = "2026-12-22T20:05:00+01:00";
  e.when = *parse_iso_time(e.time);
  e.port = "COM1";
  e.node = "node1";
  e.run = "1798000000-4242-1";
  e.caller = "Ada Lovelace";
  e.typed = "217-555-1234";
  e.dialed = "555-1234";
  e.route = "local";
  e.outcome = "validated";
  e.end = "validated, access upgraded";
  return e;
}

TEST(HistoryLine, OneLineOfTwelveFields) {
  EXPECT_EQ(format_history_line(sample()),
            "RVH1|2026-12-22T20:05:00+01:00|COM1|node1|1798000000-4242-1|call|Ada Lovelace|"
            "217-555-1234|555-1234|local|validated|validated, access upgraded\n");
}

TEST(HistoryLine, EscapesAsTheLogShowsControlBytesAndTheSeparator) {
  struct Case {
    std::string raw, escaped;
  };
  for (const Case& c : std::vector<Case>{{"a|b", "a\\|b"},
                                         {"back\\slash", "back\\\\slash"},
                                         {"cr\rlf\n", "cr\\rlf\\n"},
                                         {"tab\tesc\x1b[2J", "tab\\tesc\\e[2J"},
                                         {std::string("nul\0x", 5), "nul\\x00x"},
                                         {"del\x7f", "del\\x7F"},
                                         {"\x82t\xe9\xff", "\\x82t\\xE9\\xFF"},
                                         {"\x9b"
                                          "31m",
                                          "\\x9B31m"}}) {
    EXPECT_EQ(escape_history_field(c.raw), c.escaped);
    EXPECT_EQ(unescape_history_field(c.escaped), c.raw) << c.escaped;
  }
}

TEST(HistoryLine, AHostileNameCannotSplitOrForgeALine) {
  HistoryEntry e = sample();
  // A name that tries to end the line and write one of its own, with a field separator,
  // ESC and bytes above 127 on the way.
  e.caller =
      "Eve\r\nRVH1|2026-12-22T20:05:00+01:00|COM2|x|y|call|Mallory|1|2|local|validated|"
      "v\n|\x1b[31m\xfe\xff\\";
  const std::string line = format_history_line(e);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 127);
  const std::vector<HistoryEntry> read = read_history_lines(line);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].caller, e.caller);
  EXPECT_EQ(read[0].typed, e.typed);
  EXPECT_EQ(read[0].end, e.end);
}

TEST(HistoryLine, ReadsBackEveryFieldAndKind) {
  for (HistoryKind kind : {HistoryKind::call, HistoryKind::limit, HistoryKind::hold}) {
    HistoryEntry e = sample();
    e.kind = kind;
    e.dialed = "";
    std::string line = format_history_line(e);
    line.pop_back();
    std::optional<HistoryEntry> back = parse_history_line(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, kind);
    EXPECT_EQ(back->when, e.when);
    EXPECT_EQ(format_history_line(*back), format_history_line(e));
  }
}

TEST(HistoryLine, SkipsWhatIsNotAWholeLineOfThisVersion) {
  const std::string good = format_history_line(sample());
  std::string body = good.substr(0, good.size() - 1);
  const std::vector<std::string> bad = {
      "",
      "RVH2" + body.substr(4),                             // a later format
      body + "|extra",                                     // a field too many
      body.substr(0, body.rfind('|')),                     // a field short
      "RVH1|2026-13-22T20:05:00+01:00" + body.substr(30),  // no such month
      "RVH1|2026-12-22 20:05:00+01:00" + body.substr(30),  // not the ISO form
      body.substr(0, 40) + "\x1b" + body.substr(40),       // a bare control byte
      body.substr(0, 40) + "\xe9" + body.substr(40),       // a bare byte above 127
      body.substr(0, 40) + "\\q" + body.substr(40),        // an unknown escape
      body + "\\",                                         // a cut escape
      body + "|extra\\",  // a field too many, its escape cut at the line's end
      body.substr(0, 40) + "\\x41" + body.substr(40),  // a printable byte as \xNN
      std::string(kMaxHistoryLine + 1, 'R'),
  };
  for (const std::string& b : bad) EXPECT_FALSE(parse_history_line(b)) << b;
  // Whole lines only: a last piece without its line end is not counted yet; a line edited
  // as DOS text still is.
  EXPECT_EQ(read_history_lines(good + body).size(), 1u);
  EXPECT_EQ(read_history_lines(body + "\r\n" + good).size(), 2u);
  EXPECT_EQ(read_history_lines("junk\n" + good + "\n\n").size(), 1u);
}

TEST(HistoryLine, ReadingSinceATimeLeavesOutOlderLines) {
  HistoryEntry old = sample();
  old.time = "2026-12-21T20:04:59+01:00";
  HistoryEntry at = sample();
  at.time = "2026-12-21T19:05:00+00:00";  // the same moment as 20:05 at +01:00
  const std::string bytes =
      format_history_line(old) + format_history_line(at) + format_history_line(sample());
  const std::vector<HistoryEntry> read =
      read_history_lines(bytes, *parse_iso_time("2026-12-21T20:05:00+01:00"));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].time, at.time);
  EXPECT_EQ(read_history_lines(bytes).size(), 3u);
}

TEST(HistoryLine, TimeWithItsOffset) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 22;
  t.tm_hour = 20;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(iso_local_time(t, 3600), "2026-12-22T20:05:09+01:00");
  EXPECT_EQ(iso_local_time(t, -(4 * 3600 + 30 * 60)), "2026-12-22T20:05:09-04:30");
  EXPECT_EQ(iso_local_time(t, 0), "2026-12-22T20:05:09+00:00");
  // The same moment in two offsets is the same calendar time.
  EXPECT_EQ(parse_iso_time("2026-12-22T20:05:09+01:00"),
            parse_iso_time("2026-12-22T19:05:09+00:00"));
  EXPECT_EQ(parse_iso_time("1970-01-01T00:00:00+00:00"), 0);
  EXPECT_EQ(parse_iso_time("2000-03-01T00:00:00-00:30"), 951870600);
}

}  // namespace
}  // namespace rv::test
