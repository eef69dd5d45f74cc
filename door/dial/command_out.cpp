#include "door/core/door.h"

namespace rv {

// Placeholder until the modem command exchange lands.
void Door::command_out() {}

}  // namespace rv
