#include "door/core/door.h"

namespace rv {

// Placeholder until the selection screen lands: the run ends after the checks.
void Door::select_number() { end_run(0); }

}  // namespace rv
