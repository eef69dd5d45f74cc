#include "door/core/door.h"

namespace rv {

// Placeholder until the status bar lands.
void Door::sysop() {}

}  // namespace rv
