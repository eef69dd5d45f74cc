// rellavox --check --modem: opens the configured port and, with no caller on line, sends
// the initialisation, the 2400-baud string (when a run would), the off-hook and the
// hang-up strings through the very command exchange a run uses (same waits, same resends),
// showing each command with the modem's answers. It never sends a dial string and never
// switches DTR or RTS; nothing is logged. A line that goes away and a stop signal end the
// check with what it found so far (after a stop, the hang-up string still goes out when
// the off-hook string did).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "door/check/node_check.h"
#include "door/terms/door_options.h"
#include "door/terms/platform.h"

namespace rv {

struct ModemCheckSetup {
  Platform platform;  // opens the port; its clock times the waits
  DoorConfig config;
  std::optional<std::uint16_t> caller_speed;     // from EXITINFO.BBS when it is there
  std::function<void(const std::string&)> show;  // each command and answer as it happens
  std::function<void(const CheckLine&)> report;  // each finding as it is made
  // Set to the signal's number when a stop signal (the platform's stop) ended the check.
  int* stop_signal = nullptr;
  CarrierSource carrier = CarrierSource::automatic;  // --carrier, as a run would take it
  int dial_pause_s = kDefaultDialPauseS;             // --dial-pause, for the advice
  // The line the platform opens when it is not the configured COM port (a two-line run's
  // dial line, "The dial line /dev/ttyUSB1"); empty: the COM port.
  std::string line_name{};
};

// The findings, also handed to report() one by one.
std::vector<CheckLine> check_modem(const ModemCheckSetup& setup);

}  // namespace rv
