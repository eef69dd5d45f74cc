// Escaping a field's bytes for a --show line and reading a --set value back.
#include "editor/setting_text.h"

#include "common/visible_text.h"

namespace rv {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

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
  auto fail = [why](std::string reason) -> std::optional<std::string> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 128) return fail("a byte above 127 must be written \\xNN (its code page 437 value)");
    if (c < 32 || c == 127)
      return fail("a control byte must be written \\xNN (" + escape_setting(text.substr(i, 1)) +
                  ")");
    if (c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (i + 1 == text.size()) return fail("it ends in a lone \\ (write a backslash as \\\\)");
    const char e = text[++i];
    switch (e) {
      case '\\':
        out.push_back('\\');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'e':
        out.push_back('\x1B');
        break;
      case 'x': {
        const int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return fail("\\x needs two hex digits");
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        return fail("\\" + escape_setting(std::string_view(&text[i], 1)) +
                    " is no escape (write a backslash as \\\\; escapes: \\r \\n \\t \\e \\xNN)");
    }
  }
  return out;
}

}  // namespace rv
