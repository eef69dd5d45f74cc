// Line 23 of a DOOR.SYS as Synchronet writes it: the caller's first flag set as 26
// characters, character n the letter 'A' + n when flag n is set and a space when not. Other
// hosts put their conferences there ("1,2,3"), so only a line of exactly that form counts
// as flags, and only such a line is ever rewritten.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rv {

inline constexpr std::size_t kFlagLetters = 26;

// The flags of a line of that form (bit n for letter 'A' + n); nothing for any other line.
std::optional<std::uint32_t> door_sys_flag_letters(std::string_view line);

// The line for these flags (bits 26 to 31 have no letter and are not written).
std::string door_sys_flag_line(std::uint32_t flags);

// The letters of the set flags, "ACZ" (for MODUSER.DAT and for the sysop's eyes).
std::string flag_letters(std::uint32_t flags);

}  // namespace rv
