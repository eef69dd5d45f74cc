// The command-line ways to the configuration: --show prints it, --set changes it.
#include "editor/settings_command.h"

#include <system_error>

#include "common/node_dir.h"
#include "editor/settings.h"

namespace rv {

namespace {

// Finds the configuration file in a directory, then prints its record or changes it and saves.
// Both commands call find_config first, which fills a Found, and then read_found when the file
// exists; these two report their own failures, so the callers just return 1. A missing file is an
// error for show_config but a blank starting record for set_config. Saving goes through the writer
// passed in, and only after every setting has been accepted.
struct Found {
  std::filesystem::path path;
  bool exists = false;
};

// The file as the form finds it. False (with the reason on standard error) when the
// directory or the file cannot be used.
bool find_config(const std::filesystem::path& dir, StdOut& out, Found& found) {
  std::error_code ec;
  // The error_code form does not throw, so a path that cannot be examined is reported like one
  // that is no directory.
  if (!std::filesystem::is_directory(dir, ec)) {
    out.report("rellset: " + dir.string() + " is not a directory");
    return false;
  }
  const NodeFile file = resolve_node_file(dir, kEditorConfigName);
  // The notice is only information: the search goes on with the file that was resolved.
  if (const std::string notice = spelling_notice(file); !notice.empty())
    out.report("rellset: " + notice);
  found.path = file.path;
  const auto status = std::filesystem::status(found.path, ec);
  found.exists = std::filesystem::exists(status);
  if (found.exists && !std::filesystem::is_regular_file(status)) {
    out.report("rellset: " + found.path.string() + " is not a regular file");
    return false;
  }
  return true;
}

bool read_found(const Found& found, DoorConfig& config, StdOut& out) {
  std::string why;
  if (read_config_file(found.path, config, &why)) return true;
  out.report("rellset: cannot read " + found.path.string() + ": " + why);
  return false;
}

}  // namespace

int show_config(const std::filesystem::path& dir, bool show_secrets, StdOut& out) {
  Found found;
  if (!find_config(dir, out, found)) return 1;
  if (!found.exists) {
    out.report("rellset: " + dir.string() +
               " holds no RELLAVOX.CFG (in any letter case): make one with rellset, or "
               "rellset --set");
    return 1;
  }
  DoorConfig config;
  if (!read_found(found, config, out)) return 1;
  out.write(show_settings(config, show_secrets));
  return 0;
}

int set_config(const std::filesystem::path& dir, std::span<const std::string> settings, StdOut& out,
               const FileWriter& writer) {
  Found found;
  if (!find_config(dir, out, found)) return 1;
  DoorConfig config;  // a missing file starts as the blank record the form would create
  // The read is skipped for a missing file, while a file that exists but cannot be read stops here
  // and is not replaced by a blank record.
  if (found.exists && !read_found(found, config, out)) return 1;
  const std::vector<std::string> refused = apply_settings(config, settings);
  if (!refused.empty()) {
    for (const std::string& why : refused) out.report("rellset: " + why);
    out.report("rellset: nothing was saved: " +
               (found.exists ? found.path.string() + " is as it was"
                             : "no " + found.path.filename().string() + " was made"));
    return 1;
  }
  const auto bytes = encode_config(config);
  const ReplaceResult result = writer(found.path, bytes);
  // A failure may come after the new file is already in place; the message tells the two cases
  // apart, but both give status 1.
  if (!result.ok()) {
    out.report(std::string("rellset: ") +
               (result.replaced ? "saved, not flushed: " : "not saved: ") + result.error);
    return 1;
  }
  if (!found.exists) out.report("rellset: made " + found.path.string());
  return 0;
}

}  // namespace rv
