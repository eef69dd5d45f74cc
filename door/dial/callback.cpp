#include "door/core/door.h"

namespace rv {

// Dropping the line and dialing the caller back come with the dialing half of the door.
void Door::callback() { end_run(0); }

}  // namespace rv
