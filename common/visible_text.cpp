// Outside text made safe for the log (control bytes written as escapes), and a secret
// masked in a text before it is logged.
#include "common/visible_text.h"

#include <cstdio>

namespace rv {

namespace {

// separator 0: none; escape_high: bytes from 128 on as \xNN too.
std::string escaped(std::string_view raw, char separator, bool escape_high) {
  std::string out;
  out.reserve(raw.size());
  for (char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0x1B:
        out += "\\e";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 32 || c == 127 || (escape_high && c > 127)) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          if (separator != 0 && ch == separator) out.push_back('\\');
          out.push_back(ch);
        }
    }
  }
  return out;
}

}  // namespace

std::string visible_text(std::string_view raw) {
  return escaped(raw, 0, false);
}

std::string visible_field(std::string_view raw, char separator) {
  return escaped(raw, separator, true);
}

std::string printable(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == 0x1B) {
      out += "\\e";
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace rv
