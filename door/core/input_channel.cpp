#include "door/core/door.h"

namespace rv {

// Placeholder until the input channel lands.
void Door::i_module() { data_in = 0xFF; }
void Door::timer() {}
int Door::carrier() { return line && line->carrier() ? 1 : 0; }
void Door::purge_in() {}
void Door::string_in() {}
void Door::long_line_in() {}
void Door::check_pcp_clock() {}

}  // namespace rv
