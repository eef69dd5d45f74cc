// rellavox --test-call NUMBER: the test call on the node in the current directory, over the
// real port map, printed line by line with a summary last.
#pragma once

#include <string>
#include <vector>

namespace rv {

class Clock;

// `args` are the arguments after --test-call. Returns the exit status: 0 when the call went
// through and the modem hung up, 1 when it did not (or nothing was dialed), 2 for a missing
// or unusable number or another argument, 128 + the signal's number after a stop signal.
int run_test_call_command(const std::vector<std::string>& args, Clock& clock);

}  // namespace rv
