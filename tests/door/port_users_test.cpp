// The processes on a COM port's device, read from a fixture /proc: a pseudo-terminal's far
// end (the program holding its master, a software modem) is told apart from the processes
// that hold the door's own side of it.
#include "door/check/port_users.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include "harness/temp_dir.h"

namespace rv::check {
namespace {

// A /proc of processes with descriptors. /dev/null stands in for the pseudo-terminal's
// slave (a character device every machine has), /dev/ptmx is what a master's descriptor
// names, and fdinfo/N tells which pseudo-terminal a master is, as the kernel writes it.
struct Proc {
  test::TempDir root;
  dev_t slave = 0;

  Proc() {
    struct stat st {};
    ::stat("/dev/null", &st);
    slave = st.st_rdev;
  }
  // open: (path the descriptor names, fdinfo's tty-index or -1 for none).
  void add(long pid, const std::string& name, bool slave_as_terminal,
           const std::vector<std::pair<std::string, int>>& open) {
    const std::filesystem::path p = root / std::to_string(pid);
    std::filesystem::create_directories(p / "fd");
    std::filesystem::create_directories(p / "fdinfo");
    const std::string tty =
        slave_as_terminal ? std::to_string((major(slave) << 8) | minor(slave)) : "0";
    root.write(std::to_string(pid) + "/comm", name + "\n");
    root.write(std::to_string(pid) + "/stat", std::to_string(pid) + " (" + name + ") S 1 " +
                                                  std::to_string(pid) + " " + std::to_string(pid) +
                                                  " " + tty + " -1 4194560 100 0 0 0\n");
    for (std::size_t i = 0; i < open.size(); ++i) {
      const std::string fd = std::to_string(i + 3);
      std::filesystem::create_symlink(open[i].first, p / "fd" / fd);
      std::string info = "pos:\t0\nflags:\t02100002\nmnt_id:\t28\nino:\t85\n";
      if (open[i].second >= 0) info += "tty-index:\t" + std::to_string(open[i].second) + "\n";
      root.write(std::to_string(pid) + "/fdinfo/" + fd, info);
    }
  }
};

std::string shown(const std::vector<PortHolder>& holders) {
  std::string out;
  for (const PortHolder& h : holders)
    out += std::to_string(h.pid) + " " + h.name + (h.far_end ? " far end" : "") + "\n";
  return out;
}

TEST(PortHolders, TheMasterOfThePseudoTerminalIsItsFarEndNotAnotherUser) {
  Proc proc;
  // A software modem that keeps the slave open beside its master (as iaxmodem does), one
  // that holds its master alone, the master of another pseudo-terminal, a master whose
  // fdinfo names no pseudo-terminal (an older kernel), a getty on the slave and a terminal
  // program that has the slave open.
  proc.add(700, "iaxmodem", false, {{"/dev/ptmx", 7}, {"/dev/null", -1}});
  proc.add(701, "rellavox-modem", false, {{"/dev/ptmx", 7}});
  proc.add(702, "iaxmodem", false, {{"/dev/ptmx", 8}});
  proc.add(703, "oldmodem", false, {{"/dev/ptmx", -1}});
  proc.add(704, "agetty", true, {});
  proc.add(705, "minicom", false, {{"/dev/null", -1}});
  // A descriptor of a regular file whose fdinfo could say anything is no master.
  proc.add(706, "cat", false, {{(proc.root / "706/comm").string(), 7}});

  EXPECT_EQ(shown(port_holders(proc.root.path(), proc.slave, {}, 7)),
            "700 iaxmodem far end\n701 rellavox-modem far end\n704 agetty\n705 minicom\n");
  // Not a pseudo-terminal: a master is nobody's far end, the slave's holders stay.
  EXPECT_EQ(shown(port_holders(proc.root.path(), proc.slave, {}, std::nullopt)),
            "700 iaxmodem\n704 agetty\n705 minicom\n");
  // The program that started the door may hold either side.
  EXPECT_EQ(shown(port_holders(proc.root.path(), proc.slave, {700, 704}, 7)),
            "701 rellavox-modem far end\n705 minicom\n");
}

TEST(PortHolders, APseudoTerminalIsKnownByItsDeviceNumbers) {
  struct Case {
    unsigned maj, min;
    std::optional<int> index;
  };
  for (const Case& c : std::vector<Case>{{136, 0, 0},
                                         {136, 5, 5},
                                         {136, 4000, 4000},      // the kernel's wide minor numbers
                                         {4, 64, std::nullopt},  // ttyS0
                                         {5, 2, std::nullopt},   // the master multiplexer
                                         {188, 0, std::nullopt}})  // ttyUSB0
    EXPECT_EQ(pty_index(makedev(c.maj, c.min)), c.index) << c.maj << ":" << c.min;
}

}  // namespace
}  // namespace rv::check
