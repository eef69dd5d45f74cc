#include "door/core/door.h"

namespace rv {

// The farewell comes with the dialing half of the door; every caller of it (the local ESC,
// the password check) reaches it here.
void Door::close_out() { end_run(0); }

}  // namespace rv
