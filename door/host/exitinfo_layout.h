// Where EXITINFO.BBS keeps what the door reads and writes back (QuickBBS layout): byte
// offsets from the start of the file. The caller's user record starts at 241.
#pragma once

#include <cstddef>

namespace rv::exitinfo {

inline constexpr std::size_t speed = 0;  // word
inline constexpr std::size_t user_record = 241;
inline constexpr std::size_t name = user_record + 0, name_chars = 35;
inline constexpr std::size_t city = user_record + 36, city_chars = 25;
inline constexpr std::size_t home_phone = user_record + 78, data_phone = user_record + 91;
inline constexpr std::size_t phone_chars = 12;
inline constexpr std::size_t attributes = user_record + 119;
inline constexpr unsigned ansi_attribute = 0x08;
inline constexpr std::size_t flags = 361;        // four bytes
inline constexpr std::size_t level = 373;        // word
inline constexpr std::size_t login_time = 421;   // "HH:MM", no length byte
inline constexpr std::size_t time_limit = 435;   // word, minutes from the login
inline constexpr std::size_t user_number = 445;  // word

}  // namespace rv::exitinfo
