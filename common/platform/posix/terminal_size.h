// What a program asks of its terminal before and while it draws a full screen: whether
// standard input and output are terminals at all, and whether the terminal is large enough.
#pragma once

namespace rv {

// Standard input and standard output are both terminals.
bool stdio_is_terminal();
// The terminal on standard output has at least cols x rows cells (true when its size cannot
// be told, so that input is never held back for nothing).
bool terminal_fits(int cols, int rows);

}  // namespace rv
