// Finding and masking the outdial password in text from outside, whole occurrences only.
#include "common/secret_mask.h"

namespace rv {

namespace {

bool is_word(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

SecretScan scan_secret(std::string_view text, std::string_view secret, bool ended) {
  SecretScan scan;
  scan.masked.assign(text.size(), false);
  scan.settled = text.size();
  if (secret.empty()) return scan;
  const std::size_t n = text.size();
  const std::size_t length = secret.size();
  auto mask = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) scan.masked[i] = true;
  };
  for (std::size_t start = 0; start < n; ++start) {
    if (is_word(secret.front()) && start > 0 && is_word(text[start - 1])) continue;
    std::size_t matched = 0;
    while (matched < length && start + matched < n &&
           upper(text[start + matched]) == upper(secret[matched]))
      ++matched;
    const std::size_t after = start + matched;
    if (matched < length) {
      if (after < n) continue;  // a different byte: no occurrence here
      // The text ends inside what may be the password.
      if (ended)
        mask(start, n);
      else if (scan.settled == n)
        scan.settled = start;
      continue;
    }
    if (after < n) {
      if (!(is_word(secret.back()) && is_word(text[after]))) mask(start, after);
    } else if (ended || !is_word(secret.back())) {
      mask(start, after);
    } else if (scan.settled == n) {
      scan.settled = start;  // whole unless a letter or digit comes next
    }
  }
  return scan;
}

std::string mask_secret(std::string_view text, std::string_view secret) {
  std::string out(text);
  const SecretScan scan = scan_secret(text, secret, true);
  for (std::size_t i = 0; i < out.size(); ++i)
    if (scan.masked[i]) out[i] = '*';
  return out;
}

}  // namespace rv
