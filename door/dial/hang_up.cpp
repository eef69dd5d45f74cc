#include "door/core/door.h"

namespace rv {

// Placeholder until the modem hang-up lands.
void Door::hang_up() {}

}  // namespace rv
