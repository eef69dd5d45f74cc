#include "door/sim/demo_files.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"

namespace rv::demo {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_word(Bytes& b, std::size_t off, std::uint16_t v) {
  b[off] = static_cast<std::uint8_t>(v & 0xFF);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_pstring(Bytes& b, std::size_t off, std::string_view s) {
  b[off] = static_cast<std::uint8_t>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) b[off + 1 + i] = static_cast<std::uint8_t>(s[i]);
}

// One 158-byte user record: name, city, two phone numbers, attributes, flags, level.
Bytes user_record(std::string_view name, std::string_view city, std::string_view home,
                  std::string_view data, std::uint8_t attributes, std::uint16_t level) {
  Bytes b(158, 0);
  put_pstring(b, 0, name);
  put_pstring(b, 36, city);
  put_pstring(b, 78, home);
  put_pstring(b, 91, data);
  b[119] = attributes;
  b[120] = 0x01;
  put_word(b, 132, level);
  return b;
}

void write(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void write(const std::filesystem::path& p, std::string_view s) {
  std::ofstream(p, std::ios::binary).write(s.data(), static_cast<std::streamsize>(s.size()));
}

}  // namespace

std::filesystem::path make_node_dir(bool ansi_caller) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "rellavox-demo-XXXXXX").string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) std::abort();
  std::filesystem::path dir(name.data());

  DoorConfig c;
  set_text(c.val_flag[0], "X???????");
  set_text(c.val_flag[1], "????????");
  set_text(c.val_flag[2], "????????");
  set_text(c.val_flag[3], "????????");
  c.val_sec = 50;
  c.dupe = 0;
  set_text(c.init_string, "ATZ");
  set_text(c.dial_string, "ATDT");
  set_text(c.hang_string, "ATH0");
  set_text(c.off_string, "ATH1");
  c.port = 1;
  c.ld = 1;
  set_text(c.log_file, "rellavox.log");
  c.pcp = 0;
  auto cfg = encode_config(c);
  write(dir / "RELLAVOX.CFG", Bytes(cfg.begin(), cfg.end()));

  const std::uint8_t attributes = ansi_caller ? 0x08 : 0x00;
  Bytes exitinfo(702, 0);
  put_word(exitinfo, 0, 2400);
  Bytes me = user_record("Ada Lovelace", "Springfield, IL", "217-555-1234", "217-555-9876",
                         attributes, 10);
  std::copy(me.begin(), me.end(), exitinfo.begin() + 241);
  const std::string_view login = "20:01";
  std::copy(login.begin(), login.end(), exitinfo.begin() + 421);
  put_word(exitinfo, 435, 60);
  write(dir / "EXITINFO.BBS", exitinfo);

  Bytes users;
  for (const Bytes& r :
       {user_record("Sysop", "Springfield, IL", "217-555-0001", "", 0x08, 255), me,
        user_record("Grace Hopper", "Arlington, VA", "703-555-9876", "", 0x08, 10)})
    users.insert(users.end(), r.begin(), r.end());
  write(dir / "USERS.BBS", users);

  write(dir / "LOCAL.LST", "Local exchanges of the BBS\r\n217\r\n555\r\n556\r\n");
  write(dir / "PCP.DAT", "NODE CAMAR 703 area\r\nPREFIX 9,\r\n703 555 556 557\r\n");
  return dir;
}

}  // namespace rv::demo
