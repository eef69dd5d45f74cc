// The name of a signal for the sysop: "SIGTERM", "SIGHUP", "SIGINT", or "signal N".
#pragma once

#include <string>

namespace rv {

std::string signal_name(int signal_number);

}  // namespace rv
