// Where the outdial password shows in text from outside (a network that echoes it), so the
// log and the local screen can hide it by one rule: a whole occurrence of the password in
// any letter case is masked, byte by byte, overlapping occurrences included. Whole means
// not glued to a longer word: where the password begins (ends) with a letter or digit, the
// byte before (after) it is none. A reply that may go on past its last byte also has the
// password's beginning masked when it ends in one, since the rest may simply not have come.
// Letters inside other words stay: the password E leaves DISCONNECTED as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

struct SecretScan {
  std::vector<bool> masked;  // one flag per byte of the text
  // How many leading bytes have their flag for good, whatever may still follow the text
  // (all of them when the text has ended).
  std::size_t settled = 0;
};

// ended: nothing more follows the text, so an occurrence at its very end is whole, and a
// beginning of the password there is masked as well.
SecretScan scan_secret(std::string_view text, std::string_view secret, bool ended);

// The text with every masked byte (scan_secret of a text that has ended) as an asterisk.
std::string mask_secret(std::string_view text, std::string_view secret);

}  // namespace rv
