#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/atomic_file.h"
#include "common/node_dir.h"
#include "support/temp_dir.h"

namespace rv {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(AtomicFile, ReplacesTheFileOwnerOnly) {
  test::TempDir dir;
  dir.write("rellavox.cfg", "old contents");
  ASSERT_EQ(write_file_atomically(dir / "rellavox.cfg", bytes_of("new")), "");
  EXPECT_EQ(dir.read("rellavox.cfg"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "rellavox.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.entries().size(), 1u) << "no temporary file left behind";
}

TEST(AtomicFile, FailureLeavesTheOldFileWholeAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only directory";
  test::TempDir dir;
  dir.write("rellavox.cfg", "old contents");
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string why = write_file_atomically(dir / "rellavox.cfg", bytes_of("new"));
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_NE(why, "");
  EXPECT_EQ(dir.read("rellavox.cfg"), "old contents");
}

TEST(AtomicFile, FailedRenameLeavesNoTemporaryBehind) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "rellavox.cfg");
  dir.write("rellavox.cfg/keep", "x");
  EXPECT_NE(write_file_atomically(dir / "rellavox.cfg", bytes_of("new")), "");
  EXPECT_EQ(dir.entries().size(), 1u);
  EXPECT_EQ(dir.read("rellavox.cfg/keep"), "x");
}

TEST(AtomicFile, MissingDirectoryIsReported) {
  test::TempDir dir;
  EXPECT_NE(write_file_atomically(dir / "no" / "such.cfg", bytes_of("x")), "");
}

TEST(NodeDir, FindsFixedNamesWhateverTheirCase) {
  test::TempDir dir;
  dir.write("Rellavox.Cfg", "x");
  EXPECT_EQ(find_file(dir.path(), "RELLAVOX.CFG").filename(), "Rellavox.Cfg");
  EXPECT_EQ(find_file(dir.path(), "rellavox.cfg").filename(), "Rellavox.Cfg");
  // A missing file gets the name as asked for, so it can be created.
  EXPECT_EQ(find_file(dir.path(), "EXITINFO.BBS"), dir / "EXITINFO.BBS");
  // An exact match wins over another spelling.
  dir.write("RELLAVOX.CFG", "y");
  EXPECT_EQ(find_file(dir.path(), "RELLAVOX.CFG").filename(), "RELLAVOX.CFG");
}

// Nodes share one user file through symbolic links in their own directories.
TEST(NodeDir, FindsASymbolicLinkToASharedFile) {
  test::TempDir bbs;
  std::filesystem::create_directory(bbs / "data");
  std::filesystem::create_directory(bbs / "node1");
  std::filesystem::create_directory(bbs / "node2");
  bbs.write("data/USERS.BBS", "shared records");
  std::filesystem::create_symlink("../data/USERS.BBS", bbs / "node1" / "USERS.BBS");
  std::filesystem::create_symlink("../data/USERS.BBS", bbs / "node2" / "users.bbs");
  for (const char* node : {"node1", "node2"}) {
    std::filesystem::path found = find_file(bbs / node, "USERS.BBS");
    EXPECT_EQ(found.parent_path(), bbs / node);
    std::ifstream in(found, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "shared records") << node;
  }
}

}  // namespace
}  // namespace rv
