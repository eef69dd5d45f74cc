// rellavox --test-call NUMBER: one call to NUMBER on the node's modem with the node's
// strings, for the sysop to hear the modem dial and to see what it answers. The number is
// looked up in the no-dial list first (NODIAL.LST, or the built-in list without one): a
// number on it is never dialed and the port is not opened. Then, with no carrier on the
// line, the initialisation string and one dial line (the dialing prefix and the number)
// go through the exchange a run uses, every answer shown; the carrier is judged as a run
// judges a callback (the carrier, or the modem's result codes on a line without a carrier
// signal), and the modem is hung up as a run hangs up (DTR off for 3 s, and the
// escape and the hang-up string when the carrier stays). Nothing else is ever dialed;
// nothing is logged and the callback history is not written. A stop signal puts the modem
// back on hook.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "door/check/node_check.h"
#include "door/terms/door_options.h"
#include "door/terms/platform.h"

namespace rv {

struct TestCallSetup {
  Platform platform;  // opens the port; node_dir holds NODIAL.LST; its clock times the waits
  DoorConfig config;
  std::string number;                                // as test_call_number_problem accepts it
  std::function<void(const std::string&)> show;      // each step and answer as it happens
  std::function<void(const CheckLine&)> report;      // each finding as it is made
  CarrierSource carrier = CarrierSource::automatic;  // --carrier, as a run takes it
  int dial_wait_s = kDefaultDialWaitS;               // --dial-wait: the dial's answer
};

struct TestCallResult {
  std::vector<CheckLine> findings;
  bool dialed = false;     // the dial line went out
  bool connected = false;  // carrier after the dial: the call went through
  bool hung_up = false;    // no carrier after the hang-up
  std::string answer;      // the modem's answer to the dial line
  int stop_signal = 0;     // the stop signal that ended it, 0 for none
};

// Why `number` cannot be dialed as given (empty when it can): digits, with dashes or
// commas (the modem's pause) between them, at most 32 characters. Nothing else may reach
// the dial line.
std::string test_call_number_problem(std::string_view number);

TestCallResult test_call(const TestCallSetup& setup);

// The last line: "rellavox --test-call NUMBER: ..." with how it went.
std::string test_call_summary(std::string_view number, const TestCallResult& result);
// 0 when the call went through and the modem hung up, 128 + the signal's number after a
// stop signal, 1 otherwise.
int test_call_exit_status(const TestCallResult& result);

}  // namespace rv
