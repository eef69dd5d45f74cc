// Saving a file whole: failures at each step, modes, owners, links and the directory
// flush.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/file_ops.h"
#include "common/node_dir.h"
#include "harness/temp_dir.h"
#include "support/faulty_file_ops.h"

namespace rv {
namespace {

using test::FaultyFileOps;
using test::FileStep;

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

struct stat stat_of(const std::filesystem::path& p) {
  // Zeroed first, so a failed stat, which fails the test without stopping it, still returns
  // defined values. stat follows links, so a link reports its target.
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

unsigned mode_of(const std::filesystem::path& p) {
  // Keeps the permission, set-id and sticky bits and drops the file type, so the result compares
  // directly with a chmod value.
  return stat_of(p).st_mode & 07777;
}

// Sets the umask for one scope.
class Umask {
 public:
  // umask() sets the new mask and returns the one before it, which is kept for the destructor.
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  // The mask belongs to the whole process; left changed, it would alter the modes of files that
  // later tests create.
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// A file that is there but no regular file is refused with a reason of its own kind, and
// every such reason reads as words, as strerror's do: never "Unknown error 32513".
TEST(OpenRegular, EachKindOfFileIsRefusedWithItsOwnWords) {
  struct Case {
    const char* kind;
    // Puts one kind of file at the given path. The device case links to /dev/null, since making a
    // device node takes privileges, so the refusal must look through the link.
    std::function<void(const std::filesystem::path&)> make;
    int error;
    const char* words;
  };
  for (const Case& c : std::vector<Case>{
           {"FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, kErrorIsFifo,
            "Is a FIFO, not a regular file"},
           {"socket", [](const auto& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFSOCK | 0600, 0), 0); },
            kErrorIsSocket, "Is a socket, not a regular file"},
           {"device", [](const auto& p) { std::filesystem::create_symlink("/dev/null", p); },
            kErrorIsDevice, "Is a device, not a regular file"},
           {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, EISDIR,
            "Is a directory"},
       }) {
    test::TempDir dir;
    const std::filesystem::path p = dir / "LOCAL.LST";
    c.make(p);
    // Cleared after the file is made, so that the value checked below cannot be left over from
    // making it.
    errno = 0;
    EXPECT_EQ(open_regular(system_file_ops(), p.c_str(), O_RDONLY), -1) << c.kind;
    EXPECT_EQ(errno, c.error) << c.kind;
    EXPECT_EQ(error_text(errno), c.words) << c.kind;
  }
  EXPECT_EQ(error_text(kErrorFifoUnread), "Is a FIFO that no program is reading");
}

TEST(AtomicFile, ReplacedFileKeepsItsMode) {
  // 0444 is among them because replacing a file by rename needs write permission on the directory,
  // not on the file itself.
  for (unsigned mode : {0644u, 0600u, 0640u, 0660u, 0444u, 0604u}) {
    SCOPED_TRACE(mode);
    test::TempDir dir;
    dir.write("rellavox.cfg", "old contents");
    ::chmod((dir / "rellavox.cfg").c_str(), mode);
    ReplaceResult r = write_file_atomically(dir / "rellavox.cfg", bytes_of("new"));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(dir.read("rellavox.cfg"), "new");
    EXPECT_EQ(mode_of(dir / "rellavox.cfg"), mode);
    EXPECT_EQ(dir.entries().size(), 1u) << "no temporary file left behind";
  }
}

TEST(AtomicFile, NewFileIsOwnerAndGroupOnlyLessTheUmask) {
  const struct {
    mode_t umask;
    unsigned want;
  } cases[] = {{022, 0640}, {002, 0660}, {077, 0600}, {0, 0660}};
  // The expected mode is 0660 with the umask's bits removed: 022 turns it into 0640, 077 into
  // 0600.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    test::TempDir dir;
    // Set after the temporary directory is made, so the directory's own mode does not depend on
    // the case.
    Umask scope(c.umask);
    ASSERT_TRUE(write_file_atomically(dir / "rellavox.cfg", bytes_of("new")).ok());
    EXPECT_EQ(mode_of(dir / "rellavox.cfg"), c.want);
  }
}

// The BBS's account owns the file; the sysop's editor replaces it.
TEST(AtomicFile, ReplacedFileKeepsItsOwnerAndGroup) {
  test::TempDir dir;
  dir.write("RELLAVOX.CFG", "old");
  const auto path = dir / "RELLAVOX.CFG";
  uid_t owner = ::geteuid();
  gid_t group = ::getegid();
  // Root can give a file to any account. Others can only hand it to another group they belong to,
  // so that branch changes the group and leaves the owner.
  if (::geteuid() == 0) {
    owner = 65534, group = 65534;  // nobody / nogroup
  } else {
    // A second group of this account, if it has one.
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)) + 1);
    // The first call only counted the groups; this one fills the list and returns how many it
    // holds. On failure n is -1, the loop does not run and the test is skipped below.
    int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < n; ++i)
      if (groups[static_cast<std::size_t>(i)] != group) {
        group = groups[static_cast<std::size_t>(i)];
        break;
      }
    // With a single group, a kept group would look the same as the one a new file gets anyway, so
    // the test could prove nothing.
    if (group == ::getegid()) GTEST_SKIP() << "this account has one group only";
  }
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(write_file_atomically(path, bytes_of("new")).ok());
  struct stat st = stat_of(path);
  // A newly created file belongs to the account that writes it, so these values match only if the
  // replacement was given the old owner and group.
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.read("RELLAVOX.CFG"), "new");
}

// An owner or group this account may not give the file is no failure: the file is
// replaced with what the account can set.
TEST(AtomicFile, OwnerThatCannotBeKeptDoesNotStopTheSave) {
  test::TempDir dir;
  dir.write("rellavox.cfg", "old");
  // EPERM from chown is tolerated. The table of failing steps below injects chown without naming
  // an error and expects that save to stop.
  FaultyFileOps ops(FileStep::chown, EPERM);
  ReplaceResult r = write_file_atomically(dir / "rellavox.cfg", bytes_of("new"), ops);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(dir.read("rellavox.cfg"), "new");
}

TEST(AtomicFile, SymbolicLinkKeepsNamingTheSharedFile) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "shared");
  std::filesystem::create_directories(dir / "node1");
  std::filesystem::create_directories(dir / "node2");
  dir.write("shared/RELLAVOX.CFG", "old");
  ::chmod((dir / "shared/RELLAVOX.CFG").c_str(), 0644);
  // A relative target is resolved from the link's own directory, so this names shared beside node1
  // whatever the working directory is.
  std::filesystem::create_symlink("../shared/RELLAVOX.CFG", dir / "node1/RELLAVOX.CFG");
  // node2 reaches it through node1's link: a chain of two.
  std::filesystem::create_symlink(dir / "node1/RELLAVOX.CFG", dir / "node2/RELLAVOX.CFG");

  // Renaming over the path as given would turn node2's link into a regular file and leave the
  // shared one old. The chain has to be followed to its end first.
  ASSERT_TRUE(write_file_atomically(dir / "node2/RELLAVOX.CFG", bytes_of("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "node1/RELLAVOX.CFG"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "node2/RELLAVOX.CFG"));
  EXPECT_EQ(dir.read("shared/RELLAVOX.CFG"), "new");
  EXPECT_EQ(dir.read("node1/RELLAVOX.CFG"), "new");
  EXPECT_EQ(mode_of(dir / "shared/RELLAVOX.CFG"), 0644u);
  // One entry in each directory: neither the shared folder nor those of the links keep a temporary
  // file.
  for (const char* d : {"shared", "node1", "node2"})
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / d),
                            std::filesystem::directory_iterator{}),
              1)
        << d;
}

TEST(AtomicFile, LinkToNothingYetCreatesItsTarget) {
  test::TempDir dir;
  // The target does not exist, so the link dangles: the save must create target.cfg beside it and
  // not put a file in place of the link.
  std::filesystem::create_symlink("target.cfg", dir / "rellavox.cfg");
  ASSERT_TRUE(write_file_atomically(dir / "rellavox.cfg", bytes_of("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "rellavox.cfg"));
  EXPECT_EQ(dir.read("target.cfg"), "new");
}

TEST(AtomicFile, LinkLoopIsReportedAndNothingIsCreated) {
  test::TempDir dir;
  // a.cfg leads to b.cfg and back, so following the links never reaches a file; the walk has to
  // end with an error.
  std::filesystem::create_symlink("b.cfg", dir / "a.cfg");
  std::filesystem::create_symlink("a.cfg", dir / "b.cfg");
  ReplaceResult r = write_file_atomically(dir / "a.cfg", bytes_of("new"));
  EXPECT_FALSE(r.replaced);
  EXPECT_NE(r.error.find("Too many levels of symbolic links"), std::string::npos) << r.error;
  // The two entries are the links themselves.
  EXPECT_EQ(dir.entries().size(), 2u);
}

// Every step of the replace failing in turn: the old file stays whole, with its mode, and
// the temporary file is gone; the reason names the step.
TEST(AtomicFile, FailureAtEachStepLeavesTheOldFileWhole) {
  // Each text is a part of the message expected when that step fails. All these steps come no
  // later than the rename, so the old file is still in place at each of them.
  const struct {
    FileStep step;
    const char* says;
  } cases[] = {
      {FileStep::create, "cannot create a temporary file in "},
      {FileStep::short_write, ": No space left on device"},
      {FileStep::write_error, "cannot write "},
      {FileStep::fsync, "cannot flush "},
      {FileStep::chown, "cannot set the owner of "},
      {FileStep::chmod, "cannot set the permissions of "},
      {FileStep::close, "cannot close "},
      {FileStep::rename, "cannot replace "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test::step_name(c.step));
    test::TempDir dir;
    dir.write("rellavox.cfg", "old contents");
    ::chmod((dir / "rellavox.cfg").c_str(), 0644);
    FaultyFileOps ops(c.step);
    ReplaceResult r = write_file_atomically(dir / "rellavox.cfg", bytes_of("new contents"), ops);
    EXPECT_FALSE(r.replaced);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    EXPECT_EQ(dir.read("rellavox.cfg"), "old contents");
    EXPECT_EQ(mode_of(dir / "rellavox.cfg"), 0644u);
    // Comparing the whole listing catches a leftover temporary file whatever its name.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"rellavox.cfg"});
  }
}

TEST(AtomicFile, FailedDirectoryFlushSaysTheFileIsInPlaceButNotSafe) {
  test::TempDir dir;
  dir.write("rellavox.cfg", "old contents");
  FaultyFileOps ops(FileStep::dir_fsync);
  ReplaceResult r = write_file_atomically(dir / "rellavox.cfg", bytes_of("new contents"), ops);
  // The directory is flushed after the rename, so the new contents are already visible when this
  // fails. The result then carries both replaced and an error, and a caller must look at both.
  EXPECT_TRUE(r.replaced);
  EXPECT_EQ(r.error, "cannot flush directory " + dir.path().string() + ": Input/output error");
  EXPECT_EQ(dir.read("rellavox.cfg"), "new contents");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"rellavox.cfg"});
  // The directory is closed even though its flush failed, so no descriptor leaks.
  EXPECT_EQ(ops.journal.back(), "close dir");
}

TEST(AtomicFile, WritesTakingPartOfTheBytesAreCarriedOn) {
  test::TempDir dir;
  FaultyFileOps ops;
  // Each write takes at most 100 bytes, so 652 bytes need seven: six full ones and a last one of
  // 52.
  ops.write_limit = 100;
  std::string big(652, 'x');
  // A different last byte shows that the tail is written from the right offset; repeating the
  // first part would leave only x's.
  big[651] = 'y';
  ASSERT_TRUE(write_file_atomically(dir / "rellavox.cfg", bytes_of(big), ops).ok());
  EXPECT_EQ(dir.read("rellavox.cfg"), big);
  EXPECT_EQ(std::count(ops.journal.begin(), ops.journal.end(), "fsync"), 1);
  EXPECT_EQ(ops.journal[1], "write 652");
  // The journal holds the size asked for, not the size taken. The first write is entry 1, so the
  // seventh is entry 7 and asks for 652 - 600 = 52.
  EXPECT_EQ(ops.journal[7], "write 52");
}

TEST(AtomicFile, FailureLeavesTheOldFileWholeAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only directory";
  test::TempDir dir;
  dir.write("rellavox.cfg", "old contents");
  // Without write permission on the directory no temporary file can be created, while the old file
  // can still be found and read.
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  ReplaceResult r = write_file_atomically(dir / "rellavox.cfg", bytes_of("new"));
  // Given back before the checks, so that the directory can be emptied again when the test ends.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_NE(r.error.find("Permission denied"), std::string::npos) << r.error;
  EXPECT_EQ(dir.read("rellavox.cfg"), "old contents");
}

TEST(AtomicFile, FailedRenameLeavesNoTemporaryBehind) {
  test::TempDir dir;
  // A directory stands where the file should go, and rename cannot put a regular file over it.
  std::filesystem::create_directory(dir / "rellavox.cfg");
  dir.write("rellavox.cfg/keep", "x");
  EXPECT_NE(write_file_atomically(dir / "rellavox.cfg", bytes_of("new")).error, "");
  EXPECT_EQ(dir.entries().size(), 1u);
  EXPECT_EQ(dir.read("rellavox.cfg/keep"), "x");
}

TEST(AtomicFile, MissingDirectoryIsReported) {
  test::TempDir dir;
  EXPECT_NE(write_file_atomically(dir / "no" / "such.cfg", bytes_of("x")).error, "");
}

TEST(NodeDir, FindsFixedNamesWhateverTheirCase) {
  test::TempDir dir;
  dir.write("Rellavox.Cfg", "x");
  EXPECT_EQ(find_file(dir.path(), "RELLAVOX.CFG").filename(), "Rellavox.Cfg");
  EXPECT_EQ(find_file(dir.path(), "rellavox.cfg").filename(), "Rellavox.Cfg");
  EXPECT_EQ(spelling_notice(resolve_node_file(dir.path(), "RELLAVOX.CFG")), "");
  // A missing file gets the name as asked for, so it can be created.
  EXPECT_EQ(find_file(dir.path(), "EXITINFO.BBS"), dir / "EXITINFO.BBS");
}

// Whichever spelling a program asks for, both reach the same file.
TEST(NodeDir, SeveralSpellingsResolveAlikeForEveryAsker) {
  // Capitals throughout win, then small letters throughout. Between mixed spellings the one
  // earlier in byte order wins: "Rellavox.cfg" before "rellaVox.cfg", as 'R' is 0x52 and 'r' 0x72.
  // The notice lists the names in that same order.
  const struct {
    std::vector<std::string> present;
    const char* used;
    const char* notice;
  } cases[] = {
      {{"rellavox.cfg", "RELLAVOX.CFG"},
       "RELLAVOX.CFG",
       "RELLAVOX.CFG and rellavox.cfg are both here: using RELLAVOX.CFG"},
      {{"Rellavox.Cfg", "rellavox.cfg"},
       "rellavox.cfg",
       "rellavox.cfg and Rellavox.Cfg are both here: using rellavox.cfg"},
      {{"rellaVox.cfg", "Rellavox.cfg"},
       "Rellavox.cfg",
       "Rellavox.cfg and rellaVox.cfg are both here: using Rellavox.cfg"},
      {{"Rellavox.Cfg", "rellavox.cfg", "RELLAVOX.CFG"},
       "RELLAVOX.CFG",
       "RELLAVOX.CFG, rellavox.cfg and Rellavox.Cfg are all here: using RELLAVOX.CFG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    test::TempDir dir;
    // The names differ only in case, so this needs a file system that tells cases apart. The
    // winner is created last each time, so taking the first one made would fail.
    for (const auto& name : c.present) dir.write(name, name);
    // An exact match gets no preference: asking for rellavox.cfg still yields RELLAVOX.CFG when
    // both are there.
    for (const char* asked : {"RELLAVOX.CFG", "rellavox.cfg", "ReLLaVoX.CfG"}) {
      NodeFile file = resolve_node_file(dir.path(), asked);
      EXPECT_EQ(file.path, dir / c.used) << asked;
      EXPECT_EQ(spelling_notice(file), c.notice) << asked;
    }
  }
}

// Nodes share one user file through symbolic links in their own directories.
TEST(NodeDir, FindsASymbolicLinkToASharedFile) {
  test::TempDir bbs;
  std::filesystem::create_directory(bbs / "data");
  std::filesystem::create_directory(bbs / "node1");
  std::filesystem::create_directory(bbs / "node2");
  bbs.write("data/USERS.BBS", "shared records");
  std::filesystem::create_symlink("../data/USERS.BBS", bbs / "node1" / "USERS.BBS");
  // This link is in small letters, so finding it takes the case-blind search as well as the link.
  std::filesystem::create_symlink("../data/USERS.BBS", bbs / "node2" / "users.bbs");
  for (const char* node : {"node1", "node2"}) {
    std::filesystem::path found = find_file(bbs / node, "USERS.BBS");
    // The path found is the link in the node's own directory, not the shared file it leads to.
    EXPECT_EQ(found.parent_path(), bbs / node);
    std::ifstream in(found, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "shared records") << node;
  }
}

}  // namespace
}  // namespace rv
