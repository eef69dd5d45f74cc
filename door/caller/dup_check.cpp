#include "door/core/door.h"

namespace rv {

// Placeholder until the duplicate check lands.
void Door::dup_check() {}
void Door::name_check(int /*r1*/) {}

}  // namespace rv
