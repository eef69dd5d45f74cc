#include "door/core/door.h"

namespace rv {

void Door::check_password() {
  end_run(0, EndReason::password_failed);
}
void Door::flag_up() {}

}  // namespace rv
