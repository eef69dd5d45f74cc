// rellavox: the callback-validation door. Started by the BBS in the node directory, with
// the caller on line. --help and --version print and exit, --check checks a node and
// --history reports the callbacks instead of running; an unknown --option is refused
// before anything is opened, and arguments without -- are ignored (a BBS may pass some).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/help_version.h"
#include "common/platform/posix/system_clock.h"
#include "door/check/check_command.h"
#include "door/check/test_call_command.h"
#include "door/door_program.h"
#include "door/history/history_report.h"

namespace {

// What --help prints between the usage and the options.
constexpr const char* kAbout =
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
    "Environment:\n"
    "  RELLAVOX_COM1 .. RELLAVOX_COM4   the device of COM port n (default /dev/ttyS0 ..\n"
    "                                   /dev/ttyS3), or rfc2217://HOST:PORT\n"
    "  RELLAVOX_DIAL                    the door's own modem for callbacks when the caller\n"
    "                                   is on a telnet connection or standard I/O (--dial)\n"
    "  NO_COLOR                         when set, --check colours no problem: and warning:\n"
    "                                   labels (they are coloured only on a terminal)\n"
    "\n";

// Status 2 for a refused command line is returned by main() itself, while the other statuses are
// not set here. This text has to be changed together with the code that produces them.
constexpr const char* kExitStatus =
    "\n"
    "Arguments that do not begin with -- are ignored (a BBS may pass some); an unknown\n"
    "--option is refused with status 2 before anything is opened.\n"
    "\n"
    "Exit status: 0 when the run reached one of its ends (the BBS learns the outcome from\n"
    "the drop file and the log), 2 when USERS.BBS is missing or the command line is\n"
    "refused, and when the door could not do its job: 3 RELLAVOX.CFG there but unreadable,\n"
    "4 COM port not 1 to 4, 5 the port cannot be opened, 6 EXITINFO.BBS there but not open\n"
    "for reading and writing, 7 LOCAL.LST there but unreadable, 128 + the signal's number\n"
    "when SIGTERM, SIGHUP or SIGINT stopped the run (the modem is put back on hook first; a\n"
    "second signal ends it at once).\n";

// Serves as the callback that help_or_version() is given for --help, hence the stream parameter. A
// refused option gets only the short usage lines, not this whole text.
void print_usage(std::FILE* to) {
  // The order matters for the layout: kAbout ends with an empty line and kExitStatus begins with
  // one, which sets the option list between them apart.
  std::fputs(rv::door_usage_lines().c_str(), to);
  std::fputs(kAbout, to);
  std::fputs(rv::door_options_help().c_str(), to);
  std::fputs(kExitStatus, to);
}

}  // namespace

// The command line is read in full first, then one path is taken: a command that returns its own
// status, a refusal, or the real run. The commands are tested before the refusal, so a refused
// option noted by the reader does not stop them here.
int main(int argc, char** argv) {
  const rv::DoorCommandLine command_line = rv::read_door_command_line(argc, argv);
  const std::string& command = command_line.command;
  if (command == "--help" || command == "--version")
    return *rv::help_or_version(command, "rellavox", print_usage);
  // Arguments on both sides of the command are handed on, without the program name and the command
  // itself. With "rellavox A --history B", command_at is 2 and rest becomes A, B.
  if (command == "--history") {
    rv::SystemClock clock;
    std::vector<std::string> rest;
    for (int k = 1; k < argc; ++k)
      if (k != command_line.command_at) rest.emplace_back(argv[k]);
    return rv::run_history_command(rest, ".", clock, stdout, stderr);
  }
  // Unlike --history, this takes only what follows the command: "rellavox A --check B" passes on B
  // alone. When the command is the last argument, both iterators equal argv + argc and the list is
  // empty.
  if (command == "--check") {
    rv::SystemClock clock;
    return rv::run_check_command(
        std::vector<std::string>(argv + command_line.command_at + 1, argv + argc), clock);
  }
  if (command == "--test-call") {
    rv::SystemClock clock;
    return rv::run_test_call_command(
        std::vector<std::string>(argv + command_line.command_at + 1, argv + argc), clock);
  }
  // A typo must not start a real run: nothing is opened yet.
  if (!command_line.refused.empty()) {
    std::fprintf(stderr, "rellavox: %s\n", command_line.refused.c_str());
    std::fputs(rv::door_usage_lines().c_str(), stderr);
    std::fputs("rellavox --help lists every option.\n", stderr);
    return 2;
  }
  // Problems, unlike a refusal, are only reported: the run goes on afterwards with the options as
  // they were read.
  const std::string& problems = command_line.problems;
  for (std::size_t at = 0; at < problems.size();) {  // each line under the program's name
    // Each problem ends with a line feed, which is left out of the substring and put back by the
    // format. For "a\nb\n" the feeds are at 1 and 3, so at goes 0, 2, 4 and the loop stops at the
    // size.
    const std::size_t lf = problems.find('\n', at);
    std::fprintf(stderr, "rellavox: %s\n", problems.substr(at, lf - at).c_str());
    at = lf + 1;
  }
  // A copy is needed because command_line is const and the environment is still to be added to the
  // options. That happens after the command line is read, so read_door_environment() gets the
  // options already given there.
  rv::DoorOptions options = command_line.options;
  rv::read_door_environment(options);
  rv::SystemClock clock;
  return rv::run_door_program(options, clock);
}
