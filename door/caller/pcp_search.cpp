#include "door/core/door.h"

namespace rv {

// Placeholder until the node search lands.
void Door::pcp_search() {}

}  // namespace rv
