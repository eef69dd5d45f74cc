// Outside text made safe for the log (control bytes written as escapes), and read back.
#include "common/visible_text.h"

#include <cstdio>

namespace rv {

namespace {

// separator 0: none; escape_high: bytes from 128 on as \xNN too.
std::string escaped(std::string_view raw, char separator, bool escape_high) {
  // Escapes only lengthen the text, so the size reserved below is a minimum.
  std::string out;
  out.reserve(raw.size());
  for (char ch : raw) {
    // Where char is signed, bytes from 128 on would be negative and pass the test for control
    // bytes below.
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
          // Room for the backslash, the x, two digits and the closing NUL.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          // With '|' as separator, a|b becomes a\|b, so a reader can tell data from a field's end.
          if (separator != 0 && ch == separator) out.push_back('\\');
          out.push_back(ch);
        }
    }
  }
  return out;
}

// Gives the digit's value from 0 to 15, or -1 for any other character; upper_only refuses a to f,
// as the exact form needs.
int hex_digit(char c, bool upper_only) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (!upper_only && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One byte as a reason shows it: printable(), and a space as \x20 so it cannot vanish.
std::string shown(char c) {
  return c == ' ' ? std::string("\\x20") : printable(std::string_view(&c, 1));
}

}  // namespace

std::string visible_text(std::string_view raw) {
  return escaped(raw, 0, false);
}

std::string visible_field(std::string_view raw, char separator) {
  return escaped(raw, separator, true);
}

// Unlike visible_text(), this has no short form for TAB, which comes out as \x09, and it escapes
// bytes from 128 on.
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
      // The high four bits pick the first digit, the low four the second: byte 0xE9 gives E, then
      // 9.
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> unescape_visible(std::string_view text, VisibleForm form,
                                            std::string* why) {
  // Each refusal goes through here: the reason is stored only if the caller passed a place for it,
  // and the bytes decoded so far are dropped.
  auto fail = [why](std::string reason) -> std::optional<std::string> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 128) return fail("a byte above 127 must be written \\xNN (its code page 437 value)");
    if (c < 32 || c == 127)
      return fail("a control byte must be written \\xNN (" + shown(text[i]) + ")");
    // An escaped separator is consumed further down together with its backslash, so one met here
    // stands bare.
    if (form.separator != 0 && text[i] == form.separator)
      return fail(std::string("a ") + form.separator + " must be written \\" + form.separator);
    if (c != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // Checked before the next byte is read, which would lie past the end of the text.
    if (i + 1 == text.size()) return fail("it ends in a lone \\ (write a backslash as \\\\)");
    const char e = text[++i];
    // Tested ahead of the fixed escapes, because the switch would refuse a separator such as '|'
    // as unknown.
    if (form.separator != 0 && e == form.separator) {
      out.push_back(e);
      continue;
    }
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
        // A digit past the end counts as -1, so a cut escape such as \x4 at the end is refused
        // instead of read out of bounds.
        const int hi = i + 1 < text.size() ? hex_digit(text[i + 1], form.exact) : -1;
        const int lo = i + 2 < text.size() ? hex_digit(text[i + 2], form.exact) : -1;
        if (hi < 0 || lo < 0) return fail("\\x needs two hex digits");
        const int value = hi * 16 + lo;
        // In the exact form \x41 is refused because A stands for itself, and \x09 because \t
        // exists; \x7F passes, having no shorter form.
        if (form.exact && ((value >= 32 && value < 127) || value == '\r' || value == '\n' ||
                           value == '\t' || value == 0x1B))
          return fail("\\x" + std::string(text.substr(i + 1, 2)) + " has a shorter form");
        out.push_back(static_cast<char>(value));
        // Leaves i on the second digit; the loop's own step then moves past it.
        i += 2;
        break;
      }
      default:
        return fail("\\" + shown(e) +
                    " is no escape (write a backslash as \\\\; escapes: \\r \\n \\t \\e \\xNN)");
    }
  }
  return out;
}

}  // namespace rv
