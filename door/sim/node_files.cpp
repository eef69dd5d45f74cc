// Writing a whole sample node directory, and the sample the tests and the demo share.
#include "door/sim/node_files.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "door/sim/host_files.h"
#include "door/sim/user_tab_file.h"

namespace rv::sim {
namespace {

void write(const std::filesystem::path& p, std::string_view bytes) {
  // Binary mode keeps the CR LF pairs and zero bytes of the records as built; opening also empties
  // a file already there.
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

std::vector<std::pair<std::string, std::string>> NodeFiles::files() const {
  auto text = [](const auto& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  // The caller is added to a copy, so calling this twice does not list them twice. They go last:
  // the sample gives Sysop, Grace Hopper, then Ada Lovelace.
  std::vector<UserRecord> all = users;
  all.push_back(drop.user);
  std::vector<std::pair<std::string, std::string>> out = {
      {"RELLAVOX.CFG", text(encode_config(config))}};
  // door32_sys alone chooses the host. A user_tab set without it is ignored; without a user_tab,
  // an empty user.tab is still listed.
  if (door32_sys) {
    out.emplace_back("DOOR32.SYS", *door32_sys);
    out.emplace_back("data/user/user.tab", user_tab.value_or(""));
  } else {
    out.emplace_back("EXITINFO.BBS", text(drop_file_bytes(drop)));
    out.emplace_back("USERS.BBS", text(users_bbs(all)));
  }
  out.emplace_back("LOCAL.LST", local_list);
  if (pcp_dat) out.emplace_back("PCP.DAT", *pcp_dat);
  return out;
}

void NodeFiles::write_to(const std::filesystem::path& dir) const {
  for (const auto& [name, bytes] : files()) {
    // A name may hold directories: data/user/user.tab needs dir/data/user first. For a plain name
    // the parent is dir itself, so dir is made too.
    std::filesystem::create_directories((dir / name).parent_path());
    write(dir / name, bytes);
  }
}

NodeFiles NodeFiles::sample() {
  NodeFiles n;
  DoorConfig& c = n.config;
  set_text(c.val_flag[0], "X???????");
  set_text(c.val_flag[1], "????????");
  set_text(c.val_flag[2], "????????");
  set_text(c.val_flag[3], "????????");
  c.val_sec = 50;
  c.dupe = 0;
  set_text(c.init_string, "AT&FE0V1X4&C1&D2");
  set_text(c.dial_string, "ATDT");
  set_text(c.hang_string, "ATH0");
  set_text(c.off_string, "ATM0H1");
  c.port = 1;
  c.ld = 0;
  set_text(c.log_file, "rellavox.log");
  c.pcp = 0;

  n.drop.baud = 2400;
  n.drop.user = {
      "Ada Lovelace", "Springfield, IL", "217-555-1234", "312-555-9876", 0x08, {0x00, 0, 0, 0}, 10};
  n.drop.login_time = "20:01";
  n.drop.time_limit = 60;
  n.users = {{"Sysop", "Springfield, IL", "217-555-0001", "", 0x08, {0xFF, 0, 0, 0}, 255},
             {"Grace Hopper", "Arlington, VA", "703-555-4321", "", 0x08, {0x01, 0, 0, 0}, 50}};
  // The area code comes first, then its exchanges. The caller's home number 217-555-1234 matches
  // 217 and 555; 312-555-9876 has no area code here, so the sample holds one local and one long
  // distance number.
  n.local_list = "Local exchanges of the BBS\r\n217\r\n555\r\n556\r\n";
  return n;
}

std::filesystem::path make_temp_dir(const char* stem) {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero
  // byte.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a directory in " + tmpl);
  return std::filesystem::path(name.data());
}

NodeFiles NodeFiles::telnet_sample(int handle) {
  NodeFiles n = sample();
  Door32Sys d;
  d.handle = std::to_string(handle);
  d.alias = "Ada";
  d.real_name = "Ada Lovelace";
  // Must stay Ada's place in the user_tab rows below, where she is second; her level 10 is
  // likewise given in both.
  d.user_number = "2";
  d.level = "10";
  n.door32_sys = sim::door32_sys(d);
  n.user_tab = sim::user_tab({{"Sysop", "", "217-555-0001", 0, 99, ""},
                              {"Ada", "Ada Lovelace", "217-555-1234", 0, 10, ""}});
  return n;
}

}  // namespace rv::sim
