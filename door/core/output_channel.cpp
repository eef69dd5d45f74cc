#include "door/core/door.h"

namespace rv {

// Placeholder until the output channel lands.
void Door::eline_out() { clear_text(aline); }
void Door::o_module() {}
void Door::ansi() {}

}  // namespace rv
