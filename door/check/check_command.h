// rellavox --check [DIR] [--modem]: the node check, printed one line each with the summary
// last, and with --modem the modem check after it.
#pragma once

#include <string>
#include <vector>

namespace rv {

class Clock;

// `args` are the arguments after --check. Returns the exit status: 0 when a run would go
// through, 1 when it would not, 2 for arguments it does not know. The clock times the modem
// check's waits.
int run_check_command(const std::vector<std::string>& args, Clock& clock);

}  // namespace rv
