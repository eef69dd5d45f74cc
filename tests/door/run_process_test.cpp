// A run's identifier names its process (boot, process-number space, number, start time)
// after its older form, and reads back; a stat line's start time and state are read past a
// command name that holds anything.
#include "door/history/run_process.h"

#include <gtest/gtest.h>

namespace rv::test {
namespace {

const ProcessIdentity kProcess{"6f1c2b3e-8c1d-4c55-9d1e-0b7a44d6e1f2", 4026531836, 4242, 8812345};

TEST(RunProcessId, NamesTheProcessAfterTheOlderFormAndReadsBack) {
  const std::string id = format_run_id(1798052700, 4242, 1, kProcess);
  EXPECT_EQ(id,
            "1798052700-4242-1 boot=6f1c2b3e-8c1d-4c55-9d1e-0b7a44d6e1f2 pidns=4026531836 "
            "started=8812345");
  const std::optional<ProcessIdentity> back = run_process(id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->boot, kProcess.boot);
  EXPECT_EQ(back->pid_ns, kProcess.pid_ns);
  EXPECT_EQ(back->pid, 4242);
  EXPECT_EQ(back->started, kProcess.started);
  // Without /proc the identifier is the older form alone.
  EXPECT_EQ(format_run_id(1798052700, 4242, 2, std::nullopt), "1798052700-4242-2");
}

TEST(RunProcessId, AnythingElseNamesNoProcess) {
  for (const char* id : {
           "1798052700-4242-1",  // the older form
           "r1",
           "",
           "1798052700-4242-1 boot=6f1c pidns=1",
           "1798052700-4242-1 boot=6F1C pidns=1 started=2",  // not as the kernel writes it
           "1798052700-4242-1 boot=6f1c pidns=x started=2",
           "1798052700-0-1 boot=6f1c pidns=1 started=2",           // no process is 0
           "1798052700-4294967295-1 boot=6f1c pidns=1 started=2",  // nor this
           "1798052700-4242-1 boot=6f1c pidns=1 started=2 more=3",
           "1798052700-4242 boot=6f1c pidns=1 started=2",
       })
    EXPECT_FALSE(run_process(id)) << id;
}

TEST(RunProcessId, StatLineStartTimeAndState) {
  const std::string fields_after = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 8812345 19 20\n";
  struct Case {
    std::string stat;
    std::optional<char> state;
  };
  for (const Case& c : std::vector<Case>{
           {"4242 (rellavox) S" + fields_after, 'S'},
           {"4242 (a) (b) c) Z" + fields_after, 'Z'},  // a name may hold ") " itself
           {"4242 (two words) R" + fields_after, 'R'},
           {"4242 (rellavox) S 1 2 3\n", std::nullopt},  // cut short
           {"4242 rellavox S" + fields_after, std::nullopt},
       }) {
    const std::optional<ProcessStat> s = parse_process_stat(c.stat);
    ASSERT_EQ(s.has_value(), c.state.has_value()) << c.stat;
    if (!s) continue;
    EXPECT_EQ(s->state, *c.state) << c.stat;
    EXPECT_EQ(s->started, 8812345u) << c.stat;
  }
}

}  // namespace
}  // namespace rv::test
