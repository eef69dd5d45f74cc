// The called-back caller proves they are at the number dialed: three tries at the
// password shown before the hang-up. On success the level and flags go up and back into
// the drop file.
#include <string>

#include "door/core/door.h"

namespace rv {

namespace {

constexpr int kTries = 3;
constexpr std::size_t kEntryLimit = 100;
constexpr std::size_t kCompared = 4;  // only the first four characters decide
constexpr std::int64_t kPcpCallSeconds = 65;

}  // namespace

void Door::check_password() {
  caller_now().purge_input();
  const bool outdial = verdicts_.number_class[static_cast<std::size_t>(verdicts_.chosen_number)] ==
                       NumberClass::pc_pursuit;
  if (outdial) {
    const auto left =
        static_cast<long>(static_cast<std::int32_t>(kPcpCallSeconds - outdial_.seconds_checked()));
    caller_now().send_text("\n\rYou have %ld seconds left!  Hurry!\n\r", left);
  }
  progress_.set_calling_back(false);

  for (int k = 0; k < kTries; ++k) {
    caller_now().purge_input();
    caller_now().send_text("\n\r\n\r   Please enter the PASSWORD? ");
    std::size_t length = 0;
    std::uint8_t key = 0xFF;
    password_entry_[0] = '\0';
    while (key != '\r' && length < kEntryLimit) {
      key = caller_now().read_key();
      password_entry_[length++] = static_cast<char>(key);
      password_entry_[length] = '\0';
    }
    // Cut after the fourth character; a shorter entry keeps its CR and never matches.
    password_entry_[kCompared] = '\0';
    if (equal_ignore_case(text_of(password_entry_), text_of(password_))) validated(outdial);
    log_text("Password Error Try #%d", k);
  }

  log_text("Password failure.");
  end_run(0, EndReason::password_failed);  // the log-off on an outdial callback, else the farewell
}

// The upgrade goes into the drop file as soon as the password is right, and its log line
// with it, before the line is used again: a caller or a network that hangs up now (during
// the messages, the network's log-off or the farewell) costs no validation, and a
// write-back that fails is in the log whatever the line does next. The run's outcome is
// settled here; the messages, the log-off (outdial) and the farewell follow on the way out.
void Door::validated(bool outdial) {
  if (caller_.level < static_cast<std::uint16_t>(config_.val_sec))
    caller_.level = static_cast<std::uint16_t>(config_.val_sec);
  raise_flags();
  std::string why;
  const bool written = update_external(&why);
  if (written)
    log_text("Validation successful, access upgraded.");
  else
    log_text("Validation successful, but %s could not be updated: %s", upgrade_target_.c_str(),
             why.c_str());
  progress_.settle_outcome(written ? EndReason::validated : EndReason::upgrade_not_written);
  // The write-back waits for nothing: a stop that came during it ends the run now.
  stoppable_clock_.check();
  if (two_lines() && !outdial) validated_on_dial_line(written);
  caller_now().send_text("\n\r\n\rPassword correct.\n\r\n\rUpdating access....\n\r");
  if (!written)
    caller_now().send_text("\n\rYour access could not be updated.  Please contact the sysop.\n\r");
  if (outdial) caller_now().send_text("\n\rCall Back Anytime!  Bye!\n\r");
  end_run(0, *progress_.outcome());
}

// Each set's mask governs its eight bits, first byte lowest: X or x sets, - clears, any
// other byte (NUL included) leaves the bit alone. All eight bytes are looked at.
void Door::raise_flags() {
  for (std::size_t set = 0; set < caller_.flags.size(); ++set) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      const char mask = config_.val_flag[set][bit];
      const auto value = static_cast<std::uint8_t>(1u << bit);
      if (mask == '-') caller_.flags[set] = static_cast<std::uint8_t>(caller_.flags[set] & ~value);
      if (mask == 'X' || mask == 'x')
        caller_.flags[set] = static_cast<std::uint8_t>(caller_.flags[set] | value);
    }
  }
}

}  // namespace rv
