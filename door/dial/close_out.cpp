#include "door/core/door.h"

namespace rv {

void Door::close_out(EndReason why) {
  end_run(0, why);
}

}  // namespace rv
