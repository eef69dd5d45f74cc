// The configuration save failing at each of its steps, on F1 and on the immediate write
// when PC Pursuit goes off: the old file stays whole, no temporary file is left, and the
// form says what failed and keeps the work.
#include <gtest/gtest.h>

#include <string>

#include "editor/support/editor_harness.h"
#include "support/faulty_file_ops.h"

namespace rv::test {
namespace {

using namespace keys;

DoorConfig with_pcp() {
  DoorConfig c;
  c.port = 2;
  c.pcp = 1;
  set_text(c.dial_string, "ATDT");
  set_text(c.in_dial, "5551234");
  set_text(c.pcp_account, "ACCT77");
  set_text(c.pcp_pass, "SECRET1");
  return c;
}

struct Fault {
  FileStep step;
  const char* notice_start;  // the notice on the form's last row begins with this
  const char* reason;        // and ends with this
};

const Fault kFaults[] = {
    {FileStep::create, "NOT SAVED: cannot create a temporary file in ", ": Input/output error"},
    {FileStep::short_write, "NOT SAVED: cannot write ", ": No space left on device"},
    {FileStep::write_error, "NOT SAVED: cannot write ", ": Input/output error"},
    {FileStep::fsync, "NOT SAVED: cannot flush ", ": Input/output error"},
    {FileStep::chown, "NOT SAVED: cannot set the owner of ", ": Input/output error"},
    {FileStep::chmod, "NOT SAVED: cannot set the permissions of ", ": Input/output error"},
    {FileStep::close, "NOT SAVED: cannot close ", ": Input/output error"},
    {FileStep::rename, "NOT SAVED: cannot replace ", ": Input/output error"},
};

std::string notice_row(const EditorHarness& h) {
  std::string row = h.at(5, 24, 70);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

void expect_failure_shown(const EditorHarness& h, const Fault& f, const std::string& old_file) {
  std::string notice = notice_row(h);
  EXPECT_EQ(notice.rfind(f.notice_start, 0), 0u) << notice;
  EXPECT_TRUE(notice.ends_with(f.reason)) << notice;
  EXPECT_EQ(h.screen.cell(5, 24).attr, 0x0C);
  EXPECT_EQ(h.file(), old_file);
  EXPECT_EQ(h.dir.entries(), std::vector<std::string>{"rellavox.cfg"}) << "temporary file gone";
}

TEST(SaveFaultTest, F1ThatFailsAtAnyStepKeepsTheOldFileAndSaysWhat) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(step_name(f.step));
    EditorHarness h;
    h.write_config(with_pcp());
    const std::string old_file = h.file();
    FaultyFileOps ops(f.step);
    h.use_file_ops(ops);
    h.kb.type("3").press(Enter).press(F1);
    h.kb.probe([&] {
      expect_failure_shown(h, f, old_file);
      EXPECT_EQ(h.ed.config1.port, 3) << "the work is kept";
    });
    h.kb.press(Esc);
    EXPECT_EQ(h.ed.run(), 0);
    EXPECT_EQ(h.file(), old_file);
    EXPECT_EQ(EditorHarness::text_of_cells(h.clock.pauses.back().screen, 27, 13, 29),
              "NEW DATA NOT SAVED... EXITING");
  }
}

TEST(SaveFaultTest, ImmediateWriteThatFailsAtAnyStepKeepsTheOldFileAndSaysWhat) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(step_name(f.step));
    EditorHarness h;
    h.write_config(with_pcp());
    const std::string old_file = h.file();
    FaultyFileOps ops(f.step);
    h.use_file_ops(ops);
    h.kb.press({Enter, Enter, Space, Enter});  // PC Pursuit switched off and left
    h.kb.probe([&] {
      EXPECT_EQ(h.ed.select, 4);
      expect_failure_shown(h, f, old_file);
      EXPECT_EQ(h.ed.config.pcp, 1) << "the write is still due";
    });
    h.kb.press(Esc);
    EXPECT_EQ(h.ed.run(), 0);
    EXPECT_EQ(h.file(), old_file);
  }
}

// The last step, after the rename: the new file is whole and in place but may not survive
// a crash. The form says so and stays, so that F1 can try again.
TEST(SaveFaultTest, DirectoryFlushThatFailsSaysTheFileIsNotSafeYet) {
  EditorHarness h;
  h.write_config(with_pcp());
  FaultyFileOps ops(FileStep::dir_fsync);
  h.use_file_ops(ops);
  h.kb.type("3").press(Enter).press(F1);
  h.kb.probe([&] {
    std::string notice = notice_row(h);
    EXPECT_EQ(notice.rfind("SAVED, NOT FLUSHED: cannot flush directory /", 0), 0u) << notice;
    EXPECT_TRUE(notice.ends_with(": Input/output error")) << notice;
    EXPECT_EQ(h.file_config().port, 3);
    EXPECT_EQ(h.dir.entries(), std::vector<std::string>{"rellavox.cfg"});
  });
  h.kb.press(Esc);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.file_config().port, 3);
}

// A long path loses its middle on the form's one row, never the reason.
TEST(SaveFaultTest, LongPathInTheReasonKeepsTheReasonVisible) {
  EditorHarness h;
  h.write_config(with_pcp());
  h.count_writes();
  h.fail_reason =
      "cannot flush /bbs/nodes/a-rather-long-directory-name/of/node/seven/"
      "rellavox.cfg: No space left on device";
  h.kb.press(F1);
  h.kb.probe([&] {
    std::string notice = notice_row(h);
    EXPECT_EQ(notice.size(), 70u);
    EXPECT_EQ(notice.rfind("NOT SAVED: cannot flush /bbs/nodes/", 0), 0u) << notice;
    EXPECT_TRUE(notice.ends_with("...: No space left on device")) << notice;
  });
  h.kb.press(Esc);
  EXPECT_EQ(h.ed.run(), 0);
}

}  // namespace
}  // namespace rv::test
