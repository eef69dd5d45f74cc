#include "door/core/door.h"

namespace rv {

// Leaving the outdial network comes with the dialing half of the door; the clock checks of
// the input channel call it here.
void Door::pcp_logoff() {
  ti2 = 0;
}

}  // namespace rv
