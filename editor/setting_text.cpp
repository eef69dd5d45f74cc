// Escaping a field's bytes for a --show line and reading a --set value back.
#include "editor/setting_text.h"

#include "common/visible_text.h"

namespace rv {

std::string escape_setting(std::string_view raw) {
  // printable() leaves only spaces invisible; a value's spaces, at its end above all,
  // would be lost to a shell or an editor.
  std::string out;
  for (char c : printable(raw)) {
    if (c == ' ')
      out += "\\x20";
    else
      out.push_back(c);
  }
  return out;
}

std::optional<std::string> unescape_setting(std::string_view text, std::string* why) {
  return unescape_visible(text, {}, why);
}

}  // namespace rv
