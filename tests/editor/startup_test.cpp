// Start-up, load and save: the missing file, the closing messages, short and long files,
// either spelling of the file name, and files that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "editor/support/editor_harness.h"

namespace rv::test {
namespace {

using namespace keys;

constexpr const char* kCreating = " RELLAVOX Configuration file not found, creating one....\n";

DoorConfig sample() {
  DoorConfig c;
  set_text(c.val_flag[0], "X-?x");
  c.val_sec = 50;
  c.dupe = 1;
  set_text(c.init_string, "ATZ");
  set_text(c.dial_string, "ATDT");
  set_text(c.hang_string, "ATH0");
  set_text(c.ld_string, "ATDT1");
  set_text(c.off_string, "ATH1");
  c.port = 2;
  c.ld = 1;
  set_text(c.log_file, "C:\\RELLA.LOG");
  c.init_string[60] = 'q';  // bytes behind a text's NUL travel unchanged
  return c;
}

// Screen row and column of a text drawn at (x, y) of the form area.
int sx(int x) {
  return x + 4;
}
int sy(int y) {
  return y + 1;
}

TEST(StartupTest, MissingFileIsCreatedAnnouncedAndShownBlank) {
  EditorHarness h;
  h.kb.probe([&h] {
    // The form is up: the file exists and holds 652 zero bytes.
    EXPECT_EQ(h.file(), std::string(652, '\0'));
    EXPECT_EQ(h.at(sx(25), sy(2), 2), "0 ");   // COM port
    EXPECT_EQ(h.at(sx(25), sy(3), 3), "NO ");  // switches
    EXPECT_EQ(h.at(sx(25), sy(4), 3), "NO ");
    EXPECT_EQ(h.at(sx(25), sy(5), 1), "0");
    EXPECT_EQ(h.at(sx(25), sy(6), 3), "NO ");
    EXPECT_EQ(h.at(sx(5), sy(12), 60), std::string(60, ' '));
    // The last row says the file is new and what a run needs.
    EXPECT_EQ(h.at(sx(1), sy(23), 69),
              "New file: needs COM Port, SEC Level, Init, Hangup, Dialing, Off Hook ");
  });
  h.kb.press(Esc);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.out.text, kCreating);
  ASSERT_GE(h.clock.pauses.size(), 1u);
  // The message is out, and the file made, before the 2 s pause that precedes the form.
  EXPECT_EQ(h.clock.pauses[0].ms, 2000);
  EXPECT_EQ(h.clock.pauses[0].out, kCreating);
  EXPECT_EQ(h.dir.entries(), std::vector<std::string>{"rellavox.cfg"});
}

// The "New file" row follows what the new file still lacks while the fields are filled in.
TEST(StartupTest, NewFileRowFollowsWhatIsStillEmptyAndGoesWhenNothingIs) {
  EditorHarness h;
  auto row = [&h] { return h.at(5, 24, 70); };
  auto padded = [](std::string s) {
    s.resize(70, ' ');
    return s;
  };
  h.kb.probe([&] {
    EXPECT_EQ(row(),
              padded("New file: needs COM Port, SEC Level, Init, Hangup, Dialing, Off Hook"));
  });
  h.kb.type("2").press(Enter);  // COM Port
  h.kb.probe([&] {
    EXPECT_EQ(row(), padded("New file: needs SEC Level, Init, Hangup, Dialing, Off Hook"));
  });
  h.kb.press({Enter, Enter}).type("50").press(Enter);  // switches left alone, level 50
  h.kb.probe([&] { EXPECT_EQ(row(), padded("New file: needs Init, Hangup, Dialing, Off Hook")); });
  // The duplicate switch, the log and the flags left alone; then the strings but the last.
  h.kb.press({Enter, Enter, Enter, Enter, Enter, Enter});
  h.kb.type("ATZ").press(Enter).type("ATH0").press(Enter).type("ATDT").press(Enter);
  h.kb.press({Enter, Enter});
  h.kb.probe([&] { EXPECT_EQ(row(), padded("New file: needs Off Hook")); });
  // F2 draws the form anew with the row as it now is.
  h.kb.press(F2);
  h.kb.probe([&] { EXPECT_EQ(row(), padded("New file: needs Off Hook")); });
  for (int field = 1; field < 16; ++field) h.kb.press(Enter);
  h.kb.type("ATH1").press(Enter);
  h.kb.probe([&] { EXPECT_EQ(row(), std::string(70, ' ')); });
  // A value emptied again brings its name back.
  h.kb.press(Space).press(Enter);
  h.kb.probe([&] { EXPECT_EQ(row(), padded("New file: needs COM Port")); });
  h.kb.press(F1);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.file_config().port, 0);
  EXPECT_EQ(str(h.file_config().off_string), "ATH1");
}

// A failed save on the new file's row stays there while the fields go on being edited.
TEST(StartupTest, NewFileRowLeavesAFailedSaveShown) {
  EditorHarness h;
  int writes = 0;
  h.ed.set_file_writer([&writes](const std::filesystem::path& p, std::span<const std::uint8_t> b) {
    if (++writes > 1) return ReplaceResult{"cannot write rellavox.cfg: disk full"};
    return write_file_atomically(p, b);
  });
  h.kb.press(F1);
  h.kb.type("2").press(Enter);
  h.kb.probe([&h] { EXPECT_EQ(h.at(5, 24, 40), "NOT SAVED: cannot write rellavox.cfg: di"); });
  h.kb.press(Esc);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(writes, 2);
}

TEST(StartupTest, EscAsFirstKeyLeavesTheFileAndSaysNotSaved) {
  EditorHarness h;
  std::string original = bytes_of(sample());
  original[100] = '\x7f';
  h.dir.write("rellavox.cfg", original);
  h.kb.probe([&h] { EXPECT_EQ(h.at(sx(1), sy(23), 70), std::string(70, ' ')) << "not new"; });
  h.kb.press(Esc);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.file(), original);
  EXPECT_EQ(h.out.text, "");
  ASSERT_EQ(h.clock.pauses.size(), 1u);
  const auto& shown = h.clock.pauses[0].screen;
  EXPECT_EQ(EditorHarness::text_of_cells(shown, 27, 13, 29), "NEW DATA NOT SAVED... EXITING");
  EXPECT_EQ(h.clock.pauses[0].ms, 1000);
  // The inner area is brown with the message in yellow; the blue frame stays.
  EXPECT_EQ(shown[12 * 80 + 26].attr, 0x6E);
  EXPECT_EQ(shown[1 * 80 + 4].attr, 0x6E);
  EXPECT_EQ(shown[1 * 80 + 3].attr, 0x1E);
  EXPECT_EQ(EditorHarness::text_of_cells(shown, 5, 1, 11), "Version 1.0");
  EXPECT_EQ(EditorHarness::text_of_cells(shown, 24, 25, 34), " ESC to ABORT  F1 to SAVE and EXIT");
  // At the end the screen is plain: blank, light grey on black.
  for (const Cell& c : h.cells()) ASSERT_EQ(c, (Cell{' ', 0x07}));
}

TEST(StartupTest, F1AfterEditsWritesExactlyTheWorkingCopy) {
  EditorHarness h;
  h.write_config(sample());
  h.kb.type("3").press(Enter).press(Space).press(F1);  // port 3, Allow LD flipped, save
  EXPECT_EQ(h.ed.run(), 0);
  DoorConfig want = sample();
  want.port = 3;
  want.ld = 0;
  EXPECT_EQ(h.file(), bytes_of(want));
  EXPECT_EQ(h.file().size(), 652u);
  EXPECT_EQ(h.ed.config1, want);
  ASSERT_EQ(h.clock.pauses.size(), 1u);
  EXPECT_EQ(EditorHarness::text_of_cells(h.clock.pauses[0].screen, 31, 13, 25),
            "NEW DATA SAVED... EXITING");
}

TEST(StartupTest, LongFileBecomes652BytesOnF1AndStaysWholeOnEsc) {
  std::string long_file = bytes_of(sample()) + std::string(48, 'Z');
  {
    EditorHarness h;
    h.dir.write("rellavox.cfg", long_file);
    h.kb.press(F1);
    EXPECT_EQ(h.ed.run(), 0);
    EXPECT_EQ(h.file(), bytes_of(sample()));
  }
  {
    EditorHarness h;
    h.dir.write("rellavox.cfg", long_file);
    h.kb.press(Esc);
    EXPECT_EQ(h.ed.run(), 0);
    EXPECT_EQ(h.file(), long_file);
  }
}

TEST(StartupTest, ShortFileReadsAsZerosBehindItsEnd) {
  EditorHarness h;
  std::string full = bytes_of(sample());
  h.dir.write("rellavox.cfg", full.substr(0, 100));  // ends inside init_string
  h.kb.probe([&h] {
    EXPECT_EQ(h.at(sx(25), sy(2), 2), "0 ");  // port lies beyond the first 100 bytes
    EXPECT_EQ(h.at(sx(25), sy(5), 3), "50 ");
    EXPECT_EQ(h.at(sx(25), sy(6), 3), "YES");
    EXPECT_EQ(h.at(sx(5), sy(12), 4), "ATZ ");
    EXPECT_EQ(h.at(sx(5), sy(16), 4), "    ");  // dial_string lies beyond
  });
  h.kb.press(F1);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.file(), full.substr(0, 100) + std::string(552, '\0'));
}

TEST(StartupTest, AnySpellingOfTheNameIsTheSameFile) {
  EditorHarness g;
  g.write_config(sample(), "RELLAVOX.CFG");
  g.kb.type("4").press(Enter).press(F1);
  EXPECT_EQ(g.ed.run(), 0);
  EXPECT_EQ(g.out.text, "");
  EXPECT_EQ(g.dir.entries(), std::vector<std::string>{"RELLAVOX.CFG"});
  EXPECT_EQ(g.file_config("RELLAVOX.CFG").port, 4);
}

TEST(StartupTest, FailedSaveSaysWhyKeepsTheWorkAndLetsTheOperatorTryAgain) {
  EditorHarness h;
  h.write_config(sample());
  h.count_writes();
  h.fail_reason = "cannot write rellavox.cfg: No space left on device";
  h.kb.type("3").press(Enter).press(F1);
  h.kb.probe([&h] {
    // Still in the form, at the field where F1 was pressed, with the reason shown.
    EXPECT_EQ(h.ed.select, 2);
    EXPECT_EQ(h.at(5, 24, 61), "NOT SAVED: cannot write rellavox.cfg: No space left on device");
    EXPECT_EQ(h.screen.cell(5, 24).attr, 0x0C);
    EXPECT_EQ(h.ed.config1.port, 3);
    EXPECT_EQ(h.file(), bytes_of(sample()));
    h.fail_reason.clear();
  });
  h.kb.press(F1);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.writes, 2);
  EXPECT_EQ(h.file_config().port, 3);
  EXPECT_EQ(EditorHarness::text_of_cells(h.clock.pauses.back().screen, 31, 13, 25),
            "NEW DATA SAVED... EXITING");
}

TEST(StartupTest, FailedSaveThenEscLeavesTheOldFile) {
  EditorHarness h;
  h.write_config(sample());
  h.count_writes();
  h.fail_reason = "cannot create a temporary file in .: Read-only file system";
  h.kb.type("3").press(F1).press(Esc);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.file(), bytes_of(sample()));
  EXPECT_EQ(EditorHarness::text_of_cells(h.clock.pauses.back().screen, 27, 13, 29),
            "NEW DATA NOT SAVED... EXITING");
}

TEST(StartupTest, FileThatCannotBeCreatedEndsWithTheReason) {
  EditorHarness h;
  h.count_writes();
  h.fail_reason = "cannot create a temporary file in /x: Permission denied";
  EXPECT_EQ(h.ed.run(), 1);
  EXPECT_EQ(h.out.text, std::string(kCreating) + "rellset: " + h.fail_reason + "\n");
  EXPECT_EQ(h.kb.pending(), 0u);
}

TEST(StartupTest, DirectoryInPlaceOfTheFileIsRefused) {
  EditorHarness h;
  std::filesystem::create_directory(h.dir / "Rellavox.cfg");
  EXPECT_EQ(h.ed.run(), 1);
  EXPECT_NE(h.out.text.find("is not a regular file"), std::string::npos);
}

// A FIFO nobody writes to would hold a read up for ever: it is refused, never read, and
// no new file is written in its place.
TEST(StartupTest, FifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
  EditorHarness h;
  h.count_writes();
  ASSERT_EQ(::mkfifo((h.dir / "RELLAVOX.CFG").c_str(), 0600), 0);
  EXPECT_EQ(h.ed.run(), 1);
  EXPECT_NE(h.out.text.find("is not a regular file"), std::string::npos);
  EXPECT_EQ(h.writes, 0);
  DoorConfig config;
  std::string why;
  EXPECT_FALSE(read_config_file(h.dir / "RELLAVOX.CFG", config, &why));
  EXPECT_EQ(why, "Is a FIFO, not a regular file");
}

// The file holds the outdial password: a new one is for owner and group only.
TEST(StartupTest, CreatedFileIsOwnerAndGroupOnlyLessTheUmask) {
  mode_t old_umask = ::umask(022);
  EditorHarness h;
  h.kb.press(F1);
  EXPECT_EQ(h.ed.run(), 0);
  ::umask(old_umask);
  auto perms = std::filesystem::status(h.dir / "rellavox.cfg").permissions();
  using std::filesystem::perms;
  EXPECT_EQ(perms & perms::all, perms::owner_read | perms::owner_write | perms::group_read);
}

// The door, run under the BBS's account, must still read the file after a save.
TEST(StartupTest, SaveKeepsTheModeAndTheSharedFileALinkNames) {
  EditorHarness h;
  std::filesystem::create_directory(h.dir / "shared");
  h.write_config(sample(), "shared/RELLAVOX.CFG");
  std::filesystem::permissions(h.dir / "shared/RELLAVOX.CFG", std::filesystem::perms(0644));
  std::filesystem::create_symlink("shared/RELLAVOX.CFG", h.dir / "RELLAVOX.CFG");
  h.kb.type("3").press(Enter).press(F1);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(h.dir / "RELLAVOX.CFG"));
  EXPECT_EQ(h.file_config("shared/RELLAVOX.CFG").port, 3);
  EXPECT_EQ(std::filesystem::status(h.dir / "shared/RELLAVOX.CFG").permissions(),
            std::filesystem::perms(0644));
}

// Both spellings present: the editor edits the one the door reads, and says so once.
TEST(StartupTest, TwoSpellingsAreNamedOnTheFormAndTheDoorsOneIsEdited) {
  EditorHarness h;
  DoorConfig other = sample();
  other.port = 1;
  h.write_config(sample(), "RELLAVOX.CFG");
  h.write_config(other, "rellavox.cfg");
  const std::string notice = "RELLAVOX.CFG and rellavox.cfg are both here: using RELLAVOX.CFG";
  h.kb.probe([&] {
    EXPECT_EQ(h.at(5, 24, 70), notice + std::string(70 - notice.size(), ' '));
    EXPECT_EQ(h.at(sx(25), sy(2), 2), "2 ");  // the port of RELLAVOX.CFG
  });
  h.kb.press(F2);
  h.kb.probe([&] { EXPECT_EQ(h.at(5, 24, 70), std::string(70, ' ')) << "said once"; });
  h.kb.type("4").press(Enter).press(F1);
  EXPECT_EQ(h.ed.run(), 0);
  EXPECT_EQ(h.file_config("RELLAVOX.CFG").port, 4);
  EXPECT_EQ(h.file("rellavox.cfg"), bytes_of(other));
}

}  // namespace
}  // namespace rv::test
