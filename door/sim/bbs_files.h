// The BBS's files for tests and the demo, built byte by byte from their published layouts
// (not from the door's readers): the 158-byte user record, the drop file that embeds one
// at offset 241 (702 bytes as today's BBS software writes it), and the user file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rv::sim {

struct UserRecord {
  std::string name;
  std::string city;
  std::string home_phone;
  std::string data_phone;
  std::uint8_t attributes = 0;
  std::uint8_t flags[4] = {0, 0, 0, 0};
  std::uint16_t security = 0;
};

inline void put_word(std::vector<std::uint8_t>& b, std::size_t off, std::uint16_t v) {
  b[off] = static_cast<std::uint8_t>(v & 0xFF);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A length byte, then the text; the length byte may be forced (to test oversize ones).
inline void put_pstring(std::vector<std::uint8_t>& b, std::size_t off, std::string_view text,
                        std::size_t field_size, int forced_length = -1) {
  b[off] = static_cast<std::uint8_t>(forced_length >= 0 ? forced_length : text.size());
  for (std::size_t i = 0; i < text.size() && i + 1 < field_size; ++i)
    b[off + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

// User record layout: name +0 (1+35), city +36 (1+25), home phone +78 (1+12), data phone
// +91 (1+12), attribute byte +119, flags +120..+123, security word +132; 158 bytes.
inline std::vector<std::uint8_t> user_record_bytes(const UserRecord& u) {
  std::vector<std::uint8_t> b(158, 0);
  put_pstring(b, 0, u.name, 36);
  put_pstring(b, 36, u.city, 26);
  put_pstring(b, 78, u.home_phone, 13);
  put_pstring(b, 91, u.data_phone, 13);
  b[119] = u.attributes;
  for (int i = 0; i < 4; ++i) b[120 + static_cast<std::size_t>(i)] = u.flags[i];
  put_word(b, 132, u.security);
  return b;
}

inline std::vector<std::uint8_t> users_bbs(const std::vector<UserRecord>& users) {
  std::vector<std::uint8_t> out;
  for (const auto& u : users) {
    auto r = user_record_bytes(u);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

struct DropFile {
  std::uint16_t baud = 2400;
  UserRecord user;
  std::string login_time = "20:00";  // HH:MM at offset 421
  std::uint16_t time_limit = 60;     // minutes, word at offset 435
  std::size_t size = 702;
  // The other bytes: a recognisable filler for tests, or zeros (a sample for a sysop).
  bool filler = true;
};

// Drop file: baud word at 0, the caller's user record at 241, login time text at 421,
// time limit word at 435. Every other byte gets a recognisable filler (unless `filler` is
// off) so that tests can see that the door leaves it alone.
inline std::vector<std::uint8_t> drop_file_bytes(const DropFile& d) {
  std::vector<std::uint8_t> b(std::max<std::size_t>(d.size, 702), 0);
  for (std::size_t i = 0; i < b.size() && d.filler; ++i)
    b[i] = static_cast<std::uint8_t>(0xA5 ^ (i & 0x3F));
  put_word(b, 0, d.baud);
  auto rec = user_record_bytes(d.user);
  std::copy(rec.begin(), rec.end(), b.begin() + 241);
  for (std::size_t i = 0; i < 5 && i < d.login_time.size(); ++i)
    b[421 + i] = static_cast<std::uint8_t>(d.login_time[i]);
  put_word(b, 435, d.time_limit);
  b.resize(d.size);
  return b;
}

}  // namespace rv::sim
