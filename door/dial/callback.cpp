#include "door/core/door.h"

namespace rv {

void Door::callback() {
  end_run(0, EndReason::no_carrier_on_callback);
}

}  // namespace rv
