// The door's command line. A run's own options (where the callback history is, the limits
// on how often one number and one account are called back, where the carrier is read and
// the dial's timings) live here because the
// configuration record's layout is fixed; the commands (--check, --history, --help,
// --version) run instead of a run and read their own arguments.
//
// Every option is one row of the table in door_options.cpp: its name, its value, the
// command it belongs to, its text in --help and what it sets. --help's option block and
// the usage are made from that table, and a run refuses any --option it does not hold.
// Arguments that do not begin with "--" are ignored (a BBS may pass some of its own).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

inline constexpr const char* kHistoryFileName = "RELLAVOX.HIS";
inline constexpr int kDefaultNumberLimit = 3;
inline constexpr int kDefaultAccountLimit = 3;
inline constexpr int kLimitWindowS = 24 * 60 * 60;
inline constexpr int kDefaultDialPauseS = 3;
inline constexpr int kDefaultDialWaitS = 60;
inline constexpr int kMaxModemWaitS = 600;

// Where the door reads the carrier from: the line's carrier detect, or the modem's result
// codes (for lines without a carrier signal: a pty, a network port serving one); auto takes
// the line's signal where the line has one.
enum class CarrierSource { automatic, line, results };
const char* carrier_source_name(CarrierSource source);

struct DoorOptions {
  // The history file; unset: RELLAVOX.HIS in the node directory (any letter case).
  std::optional<std::filesystem::path> history_file;
  // Calls placed in 24 hours to one number, and by one account; 0 turns a limit off.
  int number_limit = kDefaultNumberLimit;
  int account_limit = kDefaultAccountLimit;
  // The drop file, or the folder that holds it (-D PATH, --drop-file PATH); unset: looked
  // for in the node directory.
  std::optional<std::filesystem::path> drop_file;
  // The --on-validated command line, as given (split when it runs); unset: none.
  std::optional<std::string> on_validated;
  // The user base of the duplicate check (--user-base PATH, or "none"); unset: USERS.BBS
  // of the node, else Synchronet's user.tab through SBBSDATA.
  std::optional<std::string> user_base;
  // --moduser-dat: MODUSER.DAT beside the drop file whatever the host.
  bool moduser_dat = false;
  // From the environment the BBS started the door in (main sets these): Synchronet sets
  // SBBSNODE and SBBSCTRL for a door, and SBBSDATA names its data folder.
  bool synchronet_host = false;
  std::optional<std::filesystem::path> synchronet_data;
  // How long the door tries for the history's lock before it counts as not available.
  int history_lock_wait_ms = 3000;
  CarrierSource carrier = CarrierSource::automatic;
  // Seconds between the hang-up string and the dial (a modem may refuse to dial for a
  // while after going on hook), and seconds the dial's answer may take.
  int dial_pause_s = kDefaultDialPauseS;
  int dial_wait_s = kDefaultDialWaitS;
  // The door's own modem, which calls the caller back when the caller is on a telnet
  // connection or standard I/O (--dial PORT, else RELLAVOX_DIAL, which main reads): a
  // device path or rfc2217://HOST:PORT. dial_line_origin names where it was set.
  std::optional<std::string> dial_line;
  std::string dial_line_origin = "--dial";
  // --stdio: the caller is on standard input and output.
  bool stdio_caller = false;
};

// The door's options among argv[1..]. `problems` gets one line (ending in LF) for each of
// these options whose value could not be used; the option then keeps its default. Any
// other argument is passed over here (read_door_command_line refuses unknown options).
DoorOptions parse_door_options(int argc, const char* const* argv, std::string* problems);

// What a command line asks of rellavox.
struct DoorCommandLine {
  // The command that runs instead of a run ("--check", "--history", "--help", ...), and
  // its place in argv; empty for a run.
  std::string command;
  int command_at = 0;
  // For a run: its options, and the lines for values that could not be used.
  DoorOptions options;
  std::string problems;
  // For a run: why the command line is refused (an unknown option), one line without LF;
  // empty when it is not.
  std::string refused;
};

// The first command in argv decides; without one, a run's options are read and any
// --option the table does not hold refuses the command line.
DoorCommandLine read_door_command_line(int argc, const char* const* argv);

// What the environment the BBS started the door in adds to a run's options: Synchronet's
// SBBSNODE, SBBSCTRL and SBBSDATA, and RELLAVOX_DIAL when --dial is not given.
void read_door_environment(DoorOptions& options);

// "usage: rellavox ..." and one line per command, each ending in LF.
std::string door_usage_lines();
// The "Options:" block of --help: every option with its value and its text, a command's
// own options under it.
std::string door_options_help();
// Every option's name, in the table's order (for the manual's and the README's tests).
std::vector<std::string_view> door_option_names();

}  // namespace rv
