#include "door/core/door.h"

namespace rv {

// Placeholder until the drop file reader lands.
void Door::extract() {}
bool Door::update_external() {
  return false;
}

}  // namespace rv
