#include "common/node_dir.h"

#include <system_error>

#include "common/fixed_text.h"

namespace rv {

std::filesystem::path find_file(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path exact = dir / std::string(name);
  std::error_code ec;
  if (std::filesystem::exists(exact, ec)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string entry_name = entry.path().filename().string();
    if (equal_ignore_case(entry_name, name)) return entry.path();
  }
  return exact;
}

}  // namespace rv
