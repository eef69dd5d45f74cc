// The configuration editor: an Editor object over the Screen and Keyboard, with the record
// as loaded (config) and the working copy (config1).
#pragma once

#include "common/config_record.h"

namespace rv {

class Editor {
 public:
  DoorConfig config{};
  DoorConfig config1{};
};

}  // namespace rv
