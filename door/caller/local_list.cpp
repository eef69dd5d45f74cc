#include "door/core/door.h"

namespace rv {

// Placeholder until the local exchange list lands.
void Door::auth_check() {}

}  // namespace rv
