#include "door/core/door.h"

namespace rv {

void Door::pcp_dialer() {
  end_run(0, EndReason::pcp_no_answer);
}

}  // namespace rv
