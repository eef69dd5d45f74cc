// rellavox: the callback-validation door. Started by the BBS in the node directory, with
// the caller on line. --help and --version print and exit, --check checks a node instead of
// running; any other argument is ignored, as a BBS may pass some out of habit.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/help_version.h"
#include "common/platform/posix/port_map.h"
#include "common/platform/posix/stop_signals.h"
#include "common/platform/posix/system_clock.h"
#include "common/platform/posix/terminal.h"
#include "door/check/check_command.h"
#include "door/core/door.h"
#include "door/history/history_report.h"

namespace {

constexpr const char* kUsage =
    "usage: rellavox [-D PATH] [--history-file PATH] [--number-limit N] [--account-limit N]\n"
    "       rellavox --history [--days N] [--caller NAME] [--number DIGITS]\n"
    "       rellavox --check [DIR] [--modem]\n"
    "       rellavox --help | --version\n"
    "The callback-validation door. The BBS starts it in the node directory for a caller on\n"
    "line through the modem: it shows a password, lets the caller pick one of the numbers\n"
    "in the drop file, hangs up, calls that number back, asks for the password and, on\n"
    "success, raises the caller's level and flags in the drop file.\n"
    "\n"
    "Files (in the current directory, any letter case):\n"
    "  RELLAVOX.CFG   the configuration, made with rellset\n"
    "  EXITINFO.BBS   the drop file: read, level and flags written back after a validation\n"
    "  USERS.BBS      the user file, searched for other accounts with the same number\n"
    "  LOCAL.LST      the local area code and exchanges\n"
    "  PCP.DAT        the PC Pursuit outdial nodes (when PC Pursuit is on)\n"
    "  the activity log named in the configuration, one line appended per outcome\n"
    "  RELLAVOX.HIS   the callback history, one line per callback attempt, shared by the\n"
    "                 nodes (created 0660 less the umask when missing)\n"
    "\n"
    "Options:\n"
    "  -D PATH, --drop-file PATH  the drop file (EXITINFO.BBS, DOOR.SYS, DOOR32.SYS,\n"
    "                       DORINFOn.DEF, CHAIN.TXT) or the folder that holds it; without\n"
    "                       it the door looks in the node directory, in that order\n"
    "  --history-file PATH  the callback history at PATH instead of RELLAVOX.HIS\n"
    "  --number-limit N     at most N calls to one number in 24 hours (default 3; 0 or\n"
    "                       off: no limit)\n"
    "  --account-limit N    at most N callbacks for one account in 24 hours (default 3;\n"
    "                       0 or off: no limit)\n"
    "  --history            print the callback attempts of the last 7 days as a table,\n"
    "                       then a summary; --days N, --caller NAME and --number DIGITS\n"
    "                       narrow it. Reads the history, never writes it.\n"
    "\n"
    "Environment:\n"
    "  RELLAVOX_COM1 .. RELLAVOX_COM4   the device of COM port n (default /dev/ttyS0 ..\n"
    "                                   /dev/ttyS3), or rfc2217://HOST:PORT\n"
    "\n"
    "--check [DIR]  checks the node directory DIR (the current directory without one) and\n"
    "               prints one line per problem, then a summary; exit status 0 when a run\n"
    "               would go through, 1 when it would not. Writes nothing and does not\n"
    "               open the serial port.\n"
    "  --modem      also opens the port and, when no carrier is present, sends the\n"
    "               initialisation, 2400-baud, off-hook and hang-up strings as a run\n"
    "               does, showing each answer; never dials, never switches DTR.\n"
    "\n"
    "Exit status: 0 when the run reached one of its ends (the BBS learns the outcome from\n"
    "the drop file and the log), 2 when USERS.BBS is missing, and when the door could not\n"
    "do its job: 3 RELLAVOX.CFG there but unreadable, 4 COM port not 1 to 4, 5 the port\n"
    "cannot be opened, 6 EXITINFO.BBS there but not open for reading and writing,\n"
    "7 LOCAL.LST there but unreadable, 128 + the signal's number when SIGTERM, SIGHUP or\n"
    "SIGINT stopped the run (the modem is put back on hook first; a second signal ends it\n"
    "at once). Other arguments are ignored.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (auto status =
            rv::help_or_version(a, "rellavox", [](std::FILE* to) { std::fputs(kUsage, to); }))
      return *status;
    if (a == "--history") {
      rv::SystemClock clock;
      std::vector<std::string> rest;
      for (int k = 1; k < argc; ++k)
        if (k != i) rest.emplace_back(argv[k]);
      return rv::run_history_command(rest, ".", clock, stdout, stderr);
    }
    if (a == "--check") {
      rv::SystemClock clock;
      return rv::run_check_command(std::vector<std::string>(argv + i + 1, argv + argc), clock);
    }
  }
  std::string problems;
  const rv::DoorOptions options = rv::parse_door_options(argc, argv, &problems);
  for (std::size_t at = 0; at < problems.size();) {  // each line under the program's name
    const std::size_t lf = problems.find('\n', at);
    std::fprintf(stderr, "rellavox: %s\n", problems.substr(at, lf - at).c_str());
    at = lf + 1;
  }
  rv::Screen screen;
  // Draws the screen when standard output is a terminal, is the keyboard when standard
  // input is one, and puts the terminal back on every way out; the door's last screen stays
  // in the terminal afterwards.
  rv::Terminal terminal(screen);
  terminal.show_last_screen_on_exit();
  rv::TerminalStdOut out(terminal);
  // After the terminal: a stop signal ends the run in order, a second one through the
  // terminal's own way out.
  rv::StopSignals stop;
  rv::SystemClock clock;
  rv::Door door(rv::Platform{screen, terminal, clock, out, rv::open_port, ".", &stop});
  door.options = options;
  return door.run();
}
