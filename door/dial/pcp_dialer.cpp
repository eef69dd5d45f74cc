#include "door/core/door.h"

namespace rv {

// Placeholder until the outdial lands.
void Door::pcp_dialer() { end_run(0); }

}  // namespace rv
