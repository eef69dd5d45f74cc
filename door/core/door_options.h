// The door's options on its command line: where the callback history is, the limits on
// how often one number and one account are called back, and how the modem is judged and
// timed. The configuration record's
// layout is fixed, so these live here. A BBS may pass arguments of its own out of habit:
// anything that is not one of these is ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
  // How long the door tries for the history's lock before it counts as not available.
  int history_lock_wait_ms = 3000;
  CarrierSource carrier = CarrierSource::automatic;
  // Seconds between the hang-up string and the dial (a modem may refuse to dial for a
  // while after going on hook), and seconds the dial's answer may take.
  int dial_pause_s = kDefaultDialPauseS;
  int dial_wait_s = kDefaultDialWaitS;
};

// The door's options among argv[1..]. `problems` gets one line (ending in LF) for each of
// these options whose value could not be used; the option then keeps its default.
DoorOptions parse_door_options(int argc, const char* const* argv, std::string* problems);

}  // namespace rv
