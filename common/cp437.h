// Code page 437, the IBM PC's character set: every byte of a screen cell is shown as the glyph
// the PC's video card drew for it, the control bytes 01h-1Fh and 7Fh included.
#pragma once

#include <cstdint>
#include <optional>

namespace rv {

// The Unicode code point of the glyph of a byte. Bytes 00h and FFh, blank on the PC, give a
// plain space.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte that shows a character typed on a Unicode terminal: ASCII as itself, anything else
// only when the upper half (80h-FFh) has its glyph; nullopt when the PC has no such character.
// The glyphs of the control bytes are never given back, so a typed "☺" is not Ctrl-A.
std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point);

}  // namespace rv
