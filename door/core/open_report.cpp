// The door's own messages for a missing node file name no directory and no cause; this
// line on standard error gives the sysop both.
#include <string>
#include <system_error>

#include "common/file_ops.h"
#include "door/core/door.h"

namespace rv {

namespace {

std::filesystem::path shown_path(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(path, ec);
  if (ec) shown = path;
  return shown.lexically_normal();
}

}  // namespace

void Door::report_not_opened(const char* file_name, int error_number, std::string_view advice) {
  std::error_code ec;
  const std::filesystem::path path = node_file(file_name);
  const std::filesystem::path shown = shown_path(path);
  std::string message = "rellavox: ";
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    message += "cannot open " + shown.string() + ": " + error_text(error_number);
  } else {
    message +=
        std::string("no ") + file_name + " (in any letter case) in " + shown.parent_path().string();
  }
  if (!advice.empty()) {
    message += "; ";
    message += advice;
  }
  platform_.std_out.report(message);
}

void Door::report_not_read(const char* file_name, int error_number) {
  platform_.std_out.report("rellavox: cannot read " + shown_path(node_file(file_name)).string() +
                           ": " + error_text(error_number));
}

}  // namespace rv
