#include "door/core/door.h"

namespace rv {

// Placeholder until the activity log lands.
void Door::update_log() {}

}  // namespace rv
