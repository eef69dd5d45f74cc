#include "door/core/door.h"

namespace rv {

// Placeholder until the password check lands.
void Door::check_password() { end_run(0); }
void Door::flag_up() {}

}  // namespace rv
