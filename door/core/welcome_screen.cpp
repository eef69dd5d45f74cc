#include "door/core/door.h"

namespace rv {

// Placeholder: the banner comes with the output channel.
void Door::welcome_banner() {}

}  // namespace rv
