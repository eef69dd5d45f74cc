// A run's option and its value, given to a command (--check, --test-call) that takes them
// so it finds the files and judges the modem as that run would: read by the run's own
// parser, so the command says of a value what the run would say.
#pragma once

#include <string>

#include "door/terms/door_options.h"

namespace rv {

// Reads `option` with `value` and merges what it set into `into` (the drop file, the user
// base, the --on-validated command, --carrier, --dial-pause, --dial-wait); the rest of
// `into` stays. A value that cannot be used leaves `into` as it was and returns the
// parser's line for it (ending in LF); else empty.
std::string merge_option_pair(const std::string& option, const std::string& value,
                              DoorOptions& into);

}  // namespace rv
