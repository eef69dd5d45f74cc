// The node check: everything a run would read, looked at in the order a sysop fixes it,
// one line per problem.
#include "door/check/node_check.h"

#include <system_error>

#include "common/file_ops.h"
#include "common/node_dir.h"
#include "door/check/check_context.h"

namespace rv {

namespace check {

std::string shown_path(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(path, ec);
  if (ec) shown = path;
  shown = shown.lexically_normal();
  // A directory given as "." or "dir/" is shown without its trailing separator.
  if (shown.has_parent_path() && !shown.has_filename()) shown = shown.parent_path();
  return shown.string();
}

std::string reason(int error_number) {
  return error_text(error_number);
}

std::filesystem::path Context::file(const char* name) const {
  return find_file(setup.dir, name);
}

}  // namespace check

// The lines come in the order a sysop works through them: the configuration and its
// settings, the port, then the BBS's files and the sysop's lists.
NodeCheckReport check_node(const NodeCheckSetup& setup) {
  NodeCheckReport report;
  check::Context c{setup, report.lines};
  std::error_code ec;
  if (!std::filesystem::is_directory(setup.dir, ec)) {
    c.problem(setup.dir, "not a directory that can be read: there is no node to check");
    return report;
  }
  check::check_spellings(c);
  report.config = check::check_config_file(c);
  const DoorConfig* config = report.config ? &*report.config : nullptr;
  if (config) {
    const std::filesystem::path cfg_path = c.file(kConfigFileName);
    check::check_settings(c, cfg_path, *config);
    // A caller on a telnet connection or standard I/O needs no COM port: the dial line is
    // checked instead.
    const LinePlan lines = check::check_lines(c, cfg_path, config->port);
    if (lines.caller == CallerLineKind::com_port && config->port >= 1 && config->port <= 4)
      check::check_port(c, cfg_path, config->port);
    check::check_log(c, cfg_path, *config);
  }
  report.caller_speed = check::check_drop_file(c, config);
  check::check_user_file(c);
  check::check_local_list(c, config);
  if (config && config->pcp == 1) check::check_pcp_list(c);
  check::check_no_dial_list(c);
  check::check_history(c);
  check::check_host(c, config);
  return report;
}

std::string check_line_text(const CheckLine& line, bool colour) {
  auto label = [colour](const char* word, const char* sgr) {
    return colour ? std::string("\033[") + sgr + "m" + word + "\033[0m " : std::string(word) + " ";
  };
  switch (line.level) {
    case CheckLevel::problem:
      return label("problem:", "1;31") + line.text;
    case CheckLevel::warning:
      return label("warning:", "1;33") + line.text;
    case CheckLevel::note:
      break;
  }
  return "note: " + line.text;
}

namespace {

std::string count_of(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

std::string check_summary(const std::filesystem::path& dir, const std::vector<CheckLine>& lines) {
  std::size_t problems = 0, warnings = 0;
  for (const CheckLine& l : lines) {
    if (l.level == CheckLevel::problem) ++problems;
    if (l.level == CheckLevel::warning) ++warnings;
  }
  std::string text = "rellavox --check " + check::shown_path(dir) + ": ";
  text += problems == 0 ? std::string("no problem") : count_of(problems, "problem");
  if (warnings > 0) text += ", " + count_of(warnings, "warning");
  text += problems == 0 ? ": a run would go through" : ": a run would not go through";
  return text;
}

int check_exit_status(const std::vector<CheckLine>& lines) {
  for (const CheckLine& l : lines)
    if (l.level == CheckLevel::problem) return 1;
  return 0;
}

}  // namespace rv
