// The sysop's name for a signal number (SIGTERM, SIGHUP, ...).
#include "common/platform/signal_name.h"

#include <csignal>

namespace rv {

std::string signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
  }
  return "signal " + std::to_string(signal_number);
}

}  // namespace rv
