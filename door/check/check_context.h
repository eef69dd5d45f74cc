// What the checks of rellavox --check share: where the findings go, and how a path is
// shown (absolute, so the sysop knows which node's file it is).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "door/check/node_check.h"
#include "door/core/line_plan.h"

namespace rv::check {

std::string shown_path(const std::filesystem::path& path);

// The reason for an errno value, as strerror gives it.
std::string reason(int error_number);

struct Context {
  const NodeCheckSetup& setup;
  std::vector<CheckLine>& lines;

  void add(CheckLevel level, const std::filesystem::path& where, std::string_view text) {
    lines.push_back({level, shown_path(where) + ": " + std::string(text)});
  }
  void problem(const std::filesystem::path& where, std::string_view text) {
    add(CheckLevel::problem, where, text);
  }
  void warning(const std::filesystem::path& where, std::string_view text) {
    add(CheckLevel::warning, where, text);
  }
  void note(const std::filesystem::path& where, std::string_view text) {
    add(CheckLevel::note, where, text);
  }
  std::filesystem::path file(const char* name) const;  // the node file, in any letter case
};

// One group of checks each (config_checks.cpp, file_checks.cpp, port_checks.cpp).
void check_settings(Context& c, const std::filesystem::path& cfg_path, const DoorConfig& config);
void check_log(Context& c, const std::filesystem::path& cfg_path, const DoorConfig& config);
void check_port(Context& c, const std::filesystem::path& cfg_path, int port);
// A port's device, named in the lines as `what` ("COM Port 1", "The dial line").
void check_device(Context& c, const std::filesystem::path& cfg_path, const PortDevice& device,
                  const std::string& what);
// Which lines a run would use: the caller's (the COM port, DOOR32.SYS's socket, standard
// I/O) and the dial line, whose device is checked as the COM port's is (line_checks.cpp).
LinePlan check_lines(Context& c, const std::filesystem::path& cfg_path, int port);
void check_spellings(Context& c);
std::optional<DoorConfig> check_config_file(Context& c);
std::optional<std::uint16_t> check_drop_file(Context& c, const DoorConfig* config);
void check_user_file(Context& c);
void check_local_list(Context& c, const DoorConfig* config);
void check_pcp_list(Context& c);
void check_no_dial_list(Context& c);
void check_history(Context& c);                         // history_check.cpp
void check_host(Context& c, const DoorConfig* config);  // host_checks.cpp

}  // namespace rv::check
