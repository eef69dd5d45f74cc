// rellavox --check over a node directory: one row per check, each with the one line it adds
// to what the sample node (which a run goes through) prints, and whether that line is a
// problem (exit status 1) or not.
#include "door/check/node_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "door/sim/node_files.h"
#include "harness/temp_dir.h"
#include "support/case_name.h"

namespace rv {
namespace {

// A node on disk: the sample files, changed by a case before and after they are written.
// Lines are compared with the node's directory as {DIR} and the lock folder as {LOCKS}.
// The system it runs on is a fixture too: a /proc and a /sys in which the port's device
// (/dev/null, a character device every machine has) is of the kernel's tty class, as a
// serial port is, and no process holds it.
struct Node {
  Node() {
    struct stat st {};
    ::stat("/dev/null", &st);
    numbers = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    tty_nr = std::to_string((major(st.st_rdev) << 8) | minor(st.st_rdev));
    set_device_class("tty");
    std::filesystem::create_directories(system / "proc");
  }
  // The kernel's class of the device: sys/dev/char/MAJ:MIN/subsystem links to it.
  void set_device_class(const std::string& kind) {
    const std::filesystem::path entry = system / "sys/dev/char" / numbers;
    std::filesystem::create_directories(system / "sys/class" / kind);
    std::filesystem::create_directories(entry);
    std::filesystem::remove(entry / "subsystem");
    std::filesystem::create_directory_symlink(system / "sys/class" / kind, entry / "subsystem");
  }
  // A process of the fixture /proc: its name, its parent, its controlling terminal (0:
  // none, or the device's) and the paths its descriptors name.
  void add_process(long pid, const std::string& name, long parent, bool has_device_as_terminal,
                   const std::vector<std::string>& open = {}) {
    const std::filesystem::path p = system / "proc" / std::to_string(pid);
    std::filesystem::create_directories(p / "fd");
    system.write("proc/" + std::to_string(pid) + "/comm", name + "\n");
    system.write("proc/" + std::to_string(pid) + "/stat",
                 std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) + " " +
                     std::to_string(pid) + " " + std::to_string(pid) + " " +
                     (has_device_as_terminal ? tty_nr : "0") + " -1 4194560 100 0 0 0\n");
    for (std::size_t i = 0; i < open.size(); ++i)
      std::filesystem::create_symlink(open[i], p / "fd" / std::to_string(i + 3));
  }

  test::TempDir dir;
  test::TempDir locks;
  test::TempDir system;
  std::string numbers, tty_nr;
  sim::NodeFiles files = sim::NodeFiles::sample();
  PortDevice device{"/dev/null", "RELLAVOX_COM1", true};
  long door_parent = 1;
  DoorOptions options;  // the run's options the check is given
  std::vector<CheckLine> raw;

  std::vector<std::string> check() {
    NodeCheckSetup setup;
    setup.dir = dir.path();
    setup.port_device = [this](int) { return device; };
    setup.lock_dir = locks.path();
    setup.door_parent = door_parent;
    setup.proc_root = system / "proc";
    setup.sys_root = system / "sys";
    setup.run_options = options;
    raw = check_node(setup).lines;
    std::vector<std::string> out;
    for (const CheckLine& l : raw) out.push_back(placeholders(check_line_text(l)));
    return out;
  }
  std::string placeholders(std::string line) const {
    for (const auto& [from, to] : {std::pair{locks.path().string(), std::string("{LOCKS}")},
                                   std::pair{dir.path().string(), std::string("{DIR}")}})
      for (std::size_t at; (at = line.find(from)) != std::string::npos;)
        line.replace(at, from.size(), to);
    return line;
  }
  std::string path(const char* name) const { return (dir.path() / name).string(); }
};

struct CheckCase {
  const char* name;
  std::function<void(Node&)> before;  // on the files, before they are written
  std::function<void(Node&)> after;   // on the directory, after
  std::string line;                   // with {DIR} for the node directory
};
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kNoAnswer =
    ": the modem answers no line without AT, so a run would hang the caller up and end 60 s "
    "later with \"Command time out, waiting for input\"";

constexpr const char* kConsole =
    "COM Port 1: /dev/null is the system console: the kernel writes its messages there (and a "
    "login prompt may be on it), which would reach the modem as commands; give the door another "
    "port, or move the console off this one (the console= setting on the kernel's command line)";

std::string cfg(const std::string& text) {
  return "problem: {DIR}/RELLAVOX.CFG: " + text;
}

// The node's file becomes a FIFO that nobody writes to: a check that read it would wait
// for ever.
void make_fifo(Node& n, const char* name, bool in_lock_folder = false) {
  const std::filesystem::path p = (in_lock_folder ? n.locks.path() : n.dir.path()) / name;
  std::filesystem::remove(p);
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
}

const CheckCase kCases[] = {
    {"port_zero", [](Node& n) { n.files.config.port = 0; }, nullptr,
     cfg("COM Port is 0: it must be 1 to 4, and a run stops before it opens any port")},
    {"port_five", [](Node& n) { n.files.config.port = 5; }, nullptr,
     cfg("COM Port is 5: it must be 1 to 4, and a run stops before it opens any port")},
    {"device_missing_default",
     [](Node& n) {
       n.device = {"/nonexistent/ttyS0", "RELLAVOX_COM1", false};
     },
     nullptr,
     cfg("COM Port 1 is /nonexistent/ttyS0 (the default: RELLAVOX_COM1 is not set), which is "
         "missing: No such file or directory; set RELLAVOX_COM1 to the modem's device in the "
         "BBS's environment, for example RELLAVOX_COM1=/dev/ttyUSB0")},
    {"device_missing_set",
     [](Node& n) {
       n.device = {"/nonexistent/ttyUSB0", "RELLAVOX_COM1", true};
     },
     nullptr,
     cfg("COM Port 1 is /nonexistent/ttyUSB0 (from RELLAVOX_COM1), which is missing: No such file "
         "or directory")},
    {"device_not_a_device",
     [](Node& n) {
       n.device = {n.path("LOCAL.LST"), "RELLAVOX_COM1", true};
     },
     nullptr,
     cfg("COM Port 1 is {DIR}/LOCAL.LST (from RELLAVOX_COM1), which is not a character device")},
    {"device_locked_by_another", nullptr,
     [](Node& n) { n.locks.write("LCK..null", std::to_string(::getpid()) + "\n"); },
     cfg("COM Port 1: /dev/null is locked by process {SELF}, not by the program that started "
         "the door ({LOCKS}/LCK..null): another program is using the modem, and the door would "
         "talk to it at the same time")},
    {"device_locked_by_the_bbs", [](Node& n) { n.door_parent = static_cast<long>(::getpid()); },
     [](Node& n) { n.locks.write("LCK..null", std::to_string(::getpid()) + "\n"); },
     "note: {DIR}/RELLAVOX.CFG: COM Port 1 is /dev/null (from RELLAVOX_COM1): there, and this "
     "account may open it for reading and writing"},
    {"device_stale_lock", nullptr, [](Node& n) { n.locks.write("LCK..null", "2147483000\n"); },
     "warning: {DIR}/RELLAVOX.CFG: COM Port 1: /dev/null has a stale lock {LOCKS}/LCK..null of "
     "process 2147483000, which is gone: programs that honour UUCP locks refuse the device until "
     "it is removed"},
    // The port as the run will judge it, and what else is on it.
    {"device_no_serial_device", [](Node& n) { n.set_device_class("mem"); }, nullptr,
     cfg("COM Port 1 is /dev/null (from RELLAVOX_COM1), which is no serial device (the kernel's "
         "class of it is mem): a run ends at once with exit status 5, \"not a serial device\"")},
    {"device_no_serial_device_default",
     [](Node& n) {
       n.set_device_class("mem");
       n.device.from_environment = false;
     },
     nullptr,
     cfg("COM Port 1 is /dev/null (the default: RELLAVOX_COM1 is not set), which is no serial "
         "device (the kernel's class of it is mem): a run ends at once with exit status 5, \"not "
         "a serial device\"; set RELLAVOX_COM1 to the modem's device in the BBS's environment, "
         "for example RELLAVOX_COM1=/dev/ttyUSB0")},
    {"device_console_listed", nullptr,
     [](Node& n) {
       n.system.write("proc/consoles", "null                 -W- (EC p a)    " + n.numbers + "\n");
     },
     cfg(std::string(kConsole))},
    {"device_console_active", nullptr,
     [](Node& n) {
       std::filesystem::create_directories(n.system / "sys/class/tty/console");
       n.system.write("sys/class/tty/console/active", "tty0 null\n");
     },
     cfg(std::string(kConsole))},
    {"device_getty", nullptr, [](Node& n) { n.add_process(812, "agetty", 1, true); },
     cfg("COM Port 1: /dev/null is held open by process 812 (agetty): a getty answers calls on "
         "this port with a login prompt and would take the caller from the door; stop it on this "
         "port (on systemd: sudo systemctl disable --now serial-getty@null.service)")},
    {"device_held_open", nullptr,
     [](Node& n) {
       n.add_process(900, "minicom", 1, false, {"/dev/pts/0", "/dev/null"});
       n.add_process(901, "bash", 1, false, {n.path("LOCAL.LST")});
     },
     cfg("COM Port 1: /dev/null is held open by process 900 (minicom): another program is using "
         "the port, and the door would talk to the modem at the same time; end it before a run")},
    {"device_held_by_many", nullptr,
     [](Node& n) {
       for (long pid = 905; pid >= 901; --pid) n.add_process(pid, "cu", 1, false, {"/dev/null"});
     },
     cfg("COM Port 1: /dev/null is held open by processes 901 (cu), 902 (cu), 903 (cu) and 2 "
         "more: another program is using the port, and the door would talk to the modem at the "
         "same time; end it before a run")},
    // The BBS that started the door (through a shell) holds its modem: as it should be.
    {"device_held_by_the_bbs", [](Node& n) { n.door_parent = 701; },
     [](Node& n) {
       n.add_process(700, "mbbs", 1, false, {"/dev/null"});
       n.add_process(701, "sh", 700, false);
     },
     "note: {DIR}/RELLAVOX.CFG: COM Port 1 is /dev/null (from RELLAVOX_COM1): there, and this "
     "account may open it for reading and writing"},
    // Process numbers no process can have: 4294967295 would be -1 for kill(), 2^32 would be 0.
    {"device_lock_of_an_impossible_process", nullptr,
     [](Node& n) { n.locks.write("LCK..null", "4294967295\n"); },
     "warning: {DIR}/RELLAVOX.CFG: COM Port 1: /dev/null has a stale lock {LOCKS}/LCK..null of "
     "process 4294967295, which is gone: programs that honour UUCP locks refuse the device until "
     "it is removed"},
    {"device_lock_of_process_zero", nullptr,
     [](Node& n) { n.locks.write("LCK..null", "4294967296\n"); },
     "warning: {DIR}/RELLAVOX.CFG: COM Port 1: /dev/null has a stale lock {LOCKS}/LCK..null of "
     "process 4294967296, which is gone: programs that honour UUCP locks refuse the device until "
     "it is removed"},
    {"device_lock_a_fifo", nullptr, [](Node& n) { make_fifo(n, "LCK..null", true); },
     "warning: {DIR}/RELLAVOX.CFG: COM Port 1: /dev/null has a lock {LOCKS}/LCK..null that "
     "cannot be read: Is a FIFO, not a regular file"},
    {"init_empty", [](Node& n) { set_text(n.files.config.init_string, ""); }, nullptr,
     cfg("Initialization String is empty" + kNoAnswer)},
    {"init_without_at", [](Node& n) { set_text(n.files.config.init_string, "&FE0"); }, nullptr,
     cfg("Initialization String \"&FE0\" does not begin with AT" + kNoAnswer)},
    {"special_without_at", [](Node& n) { set_text(n.files.config.special_string, "&M0"); }, nullptr,
     cfg("2400 Baud String \"&M0\" does not begin with AT" + kNoAnswer)},
    {"off_hook_empty", [](Node& n) { set_text(n.files.config.off_string, ""); }, nullptr,
     cfg("Off Hook String is empty" + kNoAnswer)},
    {"hang_up_empty", [](Node& n) { set_text(n.files.config.hang_string, ""); }, nullptr,
     cfg("Hangup String is empty" + kNoAnswer)},
    {"dial_empty", [](Node& n) { set_text(n.files.config.dial_string, ""); }, nullptr,
     cfg("Dialing Prefix is empty" + kNoAnswer)},
    {"ld_prefix_without_at", [](Node& n) { set_text(n.files.config.ld_string, "9,"); }, nullptr,
     cfg("Long Distance Prefix \"9,\" does not begin with AT" + kNoAnswer)},
    {"level_zero_masks_nothing",
     [](Node& n) {
       n.files.config.val_sec = 0;
       set_text(n.files.config.val_flag[0], "????????");
     },
     nullptr,
     cfg("Validated SEC Level is 0 and Flag A to Flag D hold no X or -: a validation upgrades "
         "nobody")},
    {"level_zero_masks_set", [](Node& n) { n.files.config.val_sec = 0; }, nullptr,
     "warning: {DIR}/RELLAVOX.CFG: Validated SEC Level is 0: a validation raises nobody's level, "
     "only the flags change"},
    {"ld_switch_odd", [](Node& n) { n.files.config.ld = 7; }, nullptr,
     "warning: {DIR}/RELLAVOX.CFG: Allow LD? holds 7, neither YES nor NO (rellset shows ?\?\?): "
     "the door takes it as neither"},
    {"log_off", [](Node& n) { set_text(n.files.config.log_file, " off"); }, nullptr,
     "note: {DIR}/RELLAVOX.CFG: Log is off: no activity is recorded"},
    {"log_folder_missing", [](Node& n) { set_text(n.files.config.log_file, "logs/door.log"); },
     nullptr,
     "problem: {DIR}/logs/door.log: the Log's folder {DIR}/logs is missing: No such file or "
     "directory: no activity would be recorded"},
    {"log_is_a_folder", [](Node& n) { set_text(n.files.config.log_file, "logs"); },
     [](Node& n) { std::filesystem::create_directory(n.dir / "logs"); },
     "problem: {DIR}/logs: Log names a folder, not a file: no activity would be recorded"},
    // A log of another kind is used as it is, never waited on.
    {"log_a_fifo", [](Node& n) { set_text(n.files.config.log_file, "door.log"); },
     [](Node& n) { make_fifo(n, "door.log"); },
     "warning: {DIR}/door.log: Log names a FIFO, not a regular file: a run writes each entry into "
     "it for the program reading it, and records nothing while no program reads it (the local "
     "screen says so once)"},
    {"log_a_socket", [](Node& n) { set_text(n.files.config.log_file, "door.log"); },
     [](Node& n) { ASSERT_EQ(::mknod(n.path("door.log").c_str(), S_IFSOCK | 0600, 0), 0); },
     "problem: {DIR}/door.log: Log names a socket, not a regular file: a run cannot open it, so "
     "no activity would be recorded"},
    {"log_a_device", [](Node& n) { set_text(n.files.config.log_file, "door.log"); },
     [](Node& n) { std::filesystem::create_symlink("/dev/null", n.dir / "door.log"); },
     "note: {DIR}/door.log: Log names a device, not a regular file: a run writes each entry to the "
     "device, and one the device does not take at once is not recorded"},
    {"pcp_without_list",
     [](Node& n) {
       n.files.config.pcp = 1;
       set_text(n.files.config.in_dial, "555-0000");
       set_text(n.files.config.pcp_account, "ACC");
       set_text(n.files.config.pcp_pass, "PW");
     },
     nullptr,
     "problem: {DIR}/PCP.DAT: not here (in any letter case): Allow PC Pursuit? is YES, but no "
     "number is reachable through PC Pursuit"},
    {"pcp_list_without_node",
     [](Node& n) {
       n.files.config.pcp = 1;
       set_text(n.files.config.in_dial, "555-0000");
       set_text(n.files.config.pcp_account, "ACC");
       set_text(n.files.config.pcp_pass, "PW");
       n.files.pcp_dat = "PREFIX 9,\r\n212 555\r\n";
     },
     nullptr,
     "problem: {DIR}/PCP.DAT: holds no NODE line: Allow PC Pursuit? is YES, but no number is "
     "reachable through PC Pursuit"},
    {"pcp_indial_empty",
     [](Node& n) {
       n.files.config.pcp = 1;
       set_text(n.files.config.pcp_account, "ACC");
       set_text(n.files.config.pcp_pass, "PW");
       n.files.pcp_dat = "NODE ILCHI\r\n312 555\r\n";
     },
     nullptr,
     cfg("Local PC Pursuit INDIAL is empty: a PC Pursuit callback cannot log in to the network")},
    {"pcp_account_empty",
     [](Node& n) {
       n.files.config.pcp = 1;
       set_text(n.files.config.in_dial, "555-0000");
       set_text(n.files.config.pcp_pass, "PW");
       n.files.pcp_dat = "NODE ILCHI\r\n312 555\r\n";
     },
     nullptr,
     cfg("PC Pursuit Account Number is empty: a PC Pursuit callback cannot log in to the "
         "network")},
    {"pcp_password_empty",
     [](Node& n) {
       n.files.config.pcp = 1;
       set_text(n.files.config.in_dial, "555-0000");
       set_text(n.files.config.pcp_account, "ACC");
       n.files.pcp_dat = "NODE ILCHI\r\n312 555\r\n";
     },
     nullptr,
     cfg("PC Pursuit Password is empty: a PC Pursuit callback cannot log in to the network")},
    {"config_short", nullptr,
     [](Node& n) { std::filesystem::resize_file(n.dir / "RELLAVOX.CFG", 600); },
     "warning: {DIR}/RELLAVOX.CFG: holds 600 bytes, not 652: the settings past its end read as "
     "zero or empty"},
    {"config_a_fifo", nullptr, [](Node& n) { make_fifo(n, "RELLAVOX.CFG"); },
     cfg("cannot be read: Is a FIFO, not a regular file: a run prints NO CONFIGURATION FILE and "
         "ends")},
    {"drop_file_short", nullptr,
     [](Node& n) { std::filesystem::resize_file(n.dir / "EXITINFO.BBS", 400); },
     "problem: {DIR}/EXITINFO.BBS: holds 400 bytes, fewer than the 437 a run reads: the fields "
     "past its end read as zero (a time limit of 0 ends the run at the first wait)"},
    {"drop_file_absent", nullptr, [](Node& n) { std::filesystem::remove(n.dir / "EXITINFO.BBS"); },
     "note: {DIR}/EXITINFO.BBS: not here, as is normal before a caller: the BBS writes it before "
     "it starts the door"},
    {"drop_file_a_fifo", nullptr, [](Node& n) { make_fifo(n, "EXITINFO.BBS"); },
     "problem: {DIR}/EXITINFO.BBS: cannot be read: Is a FIFO, not a regular file: a run ends at "
     "once with \"EXITINFO.BBS file not found\""},
    {"special_empty_for_2400", nullptr, nullptr,
     "note: {DIR}/RELLAVOX.CFG: 2400 Baud String is empty: nothing more is sent for this drop "
     "file's 2400 bps caller"},
    {"user_file_missing", nullptr, [](Node& n) { std::filesystem::remove(n.dir / "USERS.BBS"); },
     "problem: {DIR}/USERS.BBS: not here (in any letter case): a run stops with exit code 2 "
     "before it judges the caller's numbers"},
    {"user_file_ragged", nullptr,
     [](Node& n) { std::filesystem::resize_file(n.dir / "USERS.BBS", 158 * 3 - 8); },
     "warning: {DIR}/USERS.BBS: ends in 150 bytes that are no whole 158-byte record: they are not "
     "read"},
    {"user_file_a_fifo", nullptr, [](Node& n) { make_fifo(n, "USERS.BBS"); },
     "problem: {DIR}/USERS.BBS: cannot be read: Is a FIFO, not a regular file: a run stops with "
     "exit code 2 before it judges the caller's numbers"},
    {"local_list_missing", nullptr, [](Node& n) { std::filesystem::remove(n.dir / "LOCAL.LST"); },
     "problem: {DIR}/LOCAL.LST: not here (in any letter case): a run stops after the welcome with "
     "\"LOCAL.LST file not found\""},
    {"local_list_without_exchange", [](Node& n) { n.files.local_list = "Our BBS\r\n217\r\n"; },
     nullptr,
     "problem: {DIR}/LOCAL.LST: lists the area code but no exchange: no number is a local call, "
     "and with Allow LD? at NO nobody can be called back"},
    {"local_list_without_exchange_ld",
     [](Node& n) {
       n.files.local_list = "Our BBS\r\n217\r\n";
       n.files.config.ld = 1;
     },
     nullptr,
     "warning: {DIR}/LOCAL.LST: lists the area code but no exchange: no number is a local call, "
     "every callback is long distance"},
    {"local_list_without_digits", [](Node& n) { n.files.local_list = "Our BBS\r\n"; }, nullptr,
     "problem: {DIR}/LOCAL.LST: holds no line that starts with a digit (the area code first, then "
     "the exchanges): no number is a local call, and with Allow LD? at NO nobody can be called "
     "back"},
    {"local_list_last_line_open", [](Node& n) { n.files.local_list = "217\r\n555\r\n556"; },
     nullptr,
     "warning: {DIR}/LOCAL.LST: its last line \"556\" has no line end, so a run does not count "
     "that exchange"},
    {"user_file_a_device", nullptr,
     [](Node& n) {
       std::filesystem::remove(n.dir / "USERS.BBS");
       std::filesystem::create_symlink("/dev/null", n.dir / "USERS.BBS");
     },
     "problem: {DIR}/USERS.BBS: cannot be read: Is a device, not a regular file: a run stops with "
     "exit code 2 before it judges the caller's numbers"},
    {"local_list_a_socket", nullptr,
     [](Node& n) {
       std::filesystem::remove(n.dir / "LOCAL.LST");
       ASSERT_EQ(::mknod(n.path("LOCAL.LST").c_str(), S_IFSOCK | 0600, 0), 0);
     },
     "problem: {DIR}/LOCAL.LST: cannot be read: Is a socket, not a regular file: a run stops after "
     "the welcome with \"LOCAL.LST file not found\""},
    {"local_list_a_fifo", nullptr, [](Node& n) { make_fifo(n, "LOCAL.LST"); },
     "problem: {DIR}/LOCAL.LST: cannot be read: Is a FIFO, not a regular file: a run stops after "
     "the welcome with \"LOCAL.LST file not found\""},
    {"pcp_list_a_fifo",
     [](Node& n) {
       n.files.config.pcp = 1;
       set_text(n.files.config.in_dial, "555-0000");
       set_text(n.files.config.pcp_account, "ACC");
       set_text(n.files.config.pcp_pass, "PW");
       n.files.pcp_dat = "NODE ILCHI\r\n312 555\r\n";
     },
     [](Node& n) { make_fifo(n, "PCP.DAT"); },
     "problem: {DIR}/PCP.DAT: cannot be read: Is a FIFO, not a regular file: Allow PC Pursuit? is "
     "YES, but no number is reachable through PC Pursuit"},
    {"no_dial_list_bad_line", nullptr, [](Node& n) { n.dir.write("NODIAL.LST", "911\n9x1\n"); },
     "warning: {DIR}/NODIAL.LST: line 2 ignored: an entry holds digits only (and spaces or "
     "dashes)"},
    {"no_dial_list_a_fifo", nullptr, [](Node& n) { make_fifo(n, "NODIAL.LST"); },
     "problem: {DIR}/NODIAL.LST: cannot be read: Is a FIFO, not a regular file: a run calls no "
     "number back, since none can be checked against it"},
    {"history_is_a_folder", nullptr,
     [](Node& n) { std::filesystem::create_directory(n.dir.path() / "RELLAVOX.HIS"); },
     "warning: {DIR}/RELLAVOX.HIS: the callback history is a folder, not a file: runs would not "
     "be recorded and the callback limits not applied"},
    {"history_a_fifo", nullptr, [](Node& n) { make_fifo(n, "RELLAVOX.HIS"); },
     "warning: {DIR}/RELLAVOX.HIS: the callback history cannot be used: Is a FIFO, not a regular "
     "file: runs would not be recorded and the callback limits not applied"},
    {"history_linked_into_a_missing_folder", nullptr,
     [](Node& n) {
       std::filesystem::create_symlink(n.dir.path() / "gone" / "RELLAVOX.HIS",
                                       n.dir.path() / "rellavox.his");
     },
     "warning: {DIR}/rellavox.his: there is no callback history and the folder takes no new "
     "file: No such file or directory: runs would not be recorded and the callback limits not "
     "applied"},
    {"two_spellings", nullptr, [](Node& n) { n.dir.write("local.lst", n.dir.read("LOCAL.LST")); },
     "warning: {DIR}/LOCAL.LST: LOCAL.LST and local.lst are both here: using LOCAL.LST; rellset "
     "and the door both use that one, remove the others"},
};

std::string own_program_name() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

class NodeCheckRow : public ::testing::TestWithParam<CheckCase> {};

TEST_P(NodeCheckRow, AddsItsLineToTheSampleNodes) {
  const CheckCase& c = GetParam();
  Node n;
  if (c.before) c.before(n);
  n.files.write_to(n.dir.path());
  if (c.after) c.after(n);
  std::string expected = c.line;
  for (std::size_t at; (at = expected.find("{SELF}")) != std::string::npos;)
    expected.replace(at, 6, std::to_string(::getpid()) + " (" + own_program_name() + ")");

  Node sample;
  sample.files.write_to(sample.dir.path());
  const std::vector<std::string> base = sample.check();
  const std::vector<std::string> got = n.check();
  EXPECT_NE(std::find(got.begin(), got.end(), expected), got.end())
      << "expected: " << expected << "\ngot:\n"
      << testing::PrintToString(got);
  for (const std::string& l : got)
    if (std::find(base.begin(), base.end(), l) == base.end()) {
      EXPECT_EQ(l, expected);
    }
  EXPECT_EQ(check_exit_status(n.raw), expected.starts_with("problem: ") ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Checks, NodeCheckRow, ::testing::ValuesIn(kCases), test::PrintedName());

TEST(NodeCheck, TheSampleNodeHasNoProblemAndNoWarning) {
  Node n;
  n.files.write_to(n.dir.path());
  EXPECT_EQ(
      n.check(),
      (std::vector<std::string>{
          "note: {DIR}/RELLAVOX.CFG: COM Port 1 is /dev/null (from RELLAVOX_COM1): there, and "
          "this account may open it for reading and writing",
          "note: {DIR}/RELLAVOX.CFG: 2400 Baud String is empty: nothing more is sent for this "
          "drop file's 2400 bps caller"}));
  EXPECT_EQ(check_exit_status(n.raw), 0);
  EXPECT_EQ(check_summary(n.dir.path(), n.raw),
            "rellavox --check " + n.dir.path().string() + ": no problem: a run would go through");
}

TEST(NodeCheck, ABlankConfigurationNamesEveryEmptySetting) {
  Node n;
  n.files.config = DoorConfig{};
  n.files.write_to(n.dir.path());
  std::vector<std::string> problems;
  for (const std::string& l : n.check())
    if (l.starts_with("problem: ")) problems.push_back(l.substr(l.find(".CFG: ") + 6));
  ASSERT_EQ(problems.size(), 6u) << testing::PrintToString(problems);
  EXPECT_TRUE(problems[0].starts_with("COM Port is 0"));
  EXPECT_TRUE(problems[1].starts_with("Initialization String is empty"));
  EXPECT_TRUE(problems[2].starts_with("Off Hook String is empty"));
  EXPECT_TRUE(problems[3].starts_with("Hangup String is empty"));
  EXPECT_TRUE(problems[4].starts_with("Dialing Prefix is empty"));
  EXPECT_TRUE(problems[5].starts_with("Validated SEC Level is 0"));
  const auto lines = n.check();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "note: {DIR}/RELLAVOX.CFG: Log is off: no activity is recorded"),
            lines.end());
  EXPECT_EQ(check_exit_status(n.raw), 1);
  EXPECT_EQ(check_summary(n.dir.path(), n.raw), "rellavox --check " + n.dir.path().string() +
                                                    ": 6 problems: a run would not go through");
}

TEST(NodeCheck, ProblemAndWarningLabelsAreColouredOnlyWhenAsked) {
  struct Case {
    CheckLevel level;
    std::string plain, coloured;
  };
  for (const Case& c : std::vector<Case>{
           {CheckLevel::problem, "problem: X: y", "\033[1;31mproblem:\033[0m X: y"},
           {CheckLevel::warning, "warning: X: y", "\033[1;33mwarning:\033[0m X: y"},
           {CheckLevel::note, "note: X: y", "note: X: y"},
       }) {
    EXPECT_EQ(check_line_text({c.level, "X: y"}), c.plain);
    EXPECT_EQ(check_line_text({c.level, "X: y"}, true), c.coloured);
  }
}

TEST(NodeCheck, ADirectoryThatIsNotThereIsOneProblem) {
  NodeCheckSetup setup;
  setup.dir = "/nonexistent/node1";
  setup.port_device = [](int) { return PortDevice{}; };
  const auto report = check_node(setup);
  ASSERT_EQ(report.lines.size(), 1u);
  EXPECT_EQ(check_line_text(report.lines[0]),
            "problem: /nonexistent/node1: not a directory that can be read: there is no node to "
            "check");
}

// A caller on a telnet connection: no COM port is looked at. Without a dial line the run's
// refusal is the problem; with one, the dial line's device is checked as the port's is.
TEST(NodeCheck, ATelnetCallersLinesAreTheSocketAndTheDialLine) {
  auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  auto mentions_com_port = [](const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("COM Port 1") != std::string::npos;
    });
  };
  Node alone;
  alone.files = sim::NodeFiles::telnet_sample();
  alone.files.write_to(alone.dir.path());
  const std::vector<std::string> refused = alone.check();
  EXPECT_TRUE(has(refused,
                  "problem: {DIR}/DOOR32.SYS: DOOR32.SYS says the caller is on a telnet "
                  "connection (comm type 2), where no modem can call back: name the door's own "
                  "modem with --dial PORT or RELLAVOX_DIAL (a device such as /dev/ttyUSB0, or "
                  "rfc2217://HOST:PORT), and the door calls the caller back on it"))
      << testing::PrintToString(refused);
  EXPECT_FALSE(mentions_com_port(refused));

  Node dialing;
  dialing.files = sim::NodeFiles::telnet_sample();
  dialing.files.write_to(dialing.dir.path());
  dialing.options.dial_line = "/dev/null";  // the fixture's serial device
  const std::vector<std::string> lines = dialing.check();
  EXPECT_TRUE(has(lines,
                  "note: {DIR}/RELLAVOX.CFG: the caller stays on the telnet connection (socket 7) "
                  "(never hung up); callbacks go out on the dial line /dev/null (from --dial)"))
      << testing::PrintToString(lines);
  EXPECT_TRUE(has(lines,
                  "note: {DIR}/RELLAVOX.CFG: The dial line is /dev/null (from --dial): there, and "
                  "this account may open it for reading and writing"))
      << testing::PrintToString(lines);
  EXPECT_FALSE(mentions_com_port(lines));

  dialing.options.dial_line = "/nonexistent/ttyUSB1";
  EXPECT_TRUE(has(dialing.check(),
                  "problem: {DIR}/RELLAVOX.CFG: The dial line is /nonexistent/ttyUSB1 (from "
                  "--dial), which is missing: No such file or directory"))
      << testing::PrintToString(dialing.check());
}

}  // namespace
}  // namespace rv
