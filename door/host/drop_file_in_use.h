// The drop file a run read at its start: which file it is (its path, and its device and
// inode, so a write-back can tell it from a file put in its place) and the caller it gave.
#pragma once

#include <sys/types.h>

#include "door/host/caller_record.h"
#include "door/host/drop_file_search.h"

namespace rv {

struct DropFileInUse {
  DropFileChoice choice;
  CallerRecord caller;
  bool identity_known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

}  // namespace rv
