// The welcome screen: the banner and the box with the callback password, to the caller and
// the local screen.
#include <string>

#include "door/core/door.h"

namespace rv {

namespace {

struct BannerPart {
  int foreground;  // ANSI colour code
  std::string text;
};

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

}  // namespace

// The welcome banner and the password box, each part in its own colour for ANSI callers:
// "Welcome to RELLA VOX!!!" on one line, the password in red between two yellow arrows.
void Door::welcome_banner() {
  const std::string pw(text_of(password_));
  const BannerPart parts[] = {
      {33, "\r\n" + spaces(29) + "Welcome to"},
      {34, " RELLA"},
      {33, " VOX!!!\n\r"},
      {36, spaces(22) + "The no frills Callback Validation Door\n\r\n\r"},
      {32, spaces(34) + "Version 1.0\xE1\n\r"},
      {37, spaces(32) + "Linux port 2026\n\r\n\r"},
      {37, "\n\r" + spaces(10) +
               "Hopefully you have read the instructions and are ready to go!\n\r\n\r"},
      {33, "\n\r" + spaces(19) + "PASSWORD -------->"},
      {31, " " + pw + " "},
      {33, "<-------- PASSWORD\n\r\n\r"},
      {37, spaces(18) + "(Write it down!  You'll need it to validate)\r\n\r\n\n\r"},
  };
  for (const BannerPart& part : parts) {
    caller_now().colour_prefix(part.foreground);
    caller_now().send(part.text);
  }
}

}  // namespace rv
