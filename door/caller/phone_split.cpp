#include "door/core/door.h"

namespace rv {

// Placeholder until phone splitting lands.
void Door::get_phone() {}
void Door::load_phone() {}

}  // namespace rv
