// The BBS's files as the tests build them (shared with the demo).
#pragma once

#include "door/sim/bbs_files.h"

namespace rv::test {
using sim::drop_file_bytes;
using sim::DropFile;
using sim::put_pstring;
using sim::put_word;
using sim::user_record_bytes;
using sim::UserRecord;
using sim::users_bbs;
}  // namespace rv::test
