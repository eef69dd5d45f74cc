/*
 * Turns one command line into argument words and later fills in the caller's values.
 * split_command_words() walks the line once, character by character, and with_placeholders() works
 * on the finished words, so a value cannot add, split or remove an argument: the count stays what
 * the split gave.
 */
#include "door/host/command_words.h"

namespace rv {

std::optional<std::vector<std::string>> split_command_words(std::string_view line,
                                                            std::string* why) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word.empty() so that a pair of quotes with nothing inside still yields an
  // argument: `a "" b` gives three words, the middle one empty.
  bool in_word = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote) {
    if (why) *why = std::string("a ") + quote + " quote is not closed";
    return std::nullopt;
  }
  if (in_word) words.push_back(std::move(word));
  if (words.empty()) {
    if (why) *why = "it names no program";
    return std::nullopt;
  }
  return words;
}

std::vector<std::string> with_placeholders(const std::vector<std::string>& words,
                                           const PlaceholderValues& values) {
  const std::pair<std::string_view, const std::string*> names[] = {
      {"{name}", &values.name},   {"{user}", &values.user},   {"{node}", &values.node},
      {"{level}", &values.level}, {"{flags}", &values.flags}, {"{number}", &values.number}};
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const std::string& word : words) {
    std::string result;
    for (std::size_t at = 0; at < word.size();) {
      bool replaced = false;
      if (word[at] == '{') {
        for (const auto& [placeholder, value] : names) {
          if (word.compare(at, placeholder.size(), placeholder) == 0) {
            // The value goes straight to the result and only the word is scanned on, so a name
            // that is itself "{user}" stays those six characters.
            result += *value;
            at += placeholder.size();
            replaced = true;
            break;
          }
        }
      }
      if (!replaced) result += word[at++];
    }
    out.push_back(std::move(result));
  }
  return out;
}

}  // namespace rv
