// The modem's answer lines as the door judges them.
#include "door/line/modem_answers.h"

#include <array>
#include <utility>

namespace rv {

std::string_view trimmed_answer(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of("\r\n ");
  if (first == std::string_view::npos) return {};
  // For "\r\nOK\r", first is 2 and the last kept byte is at 3, so two bytes remain. The result is
  // a view into the argument's own buffer.
  return answer.substr(first, answer.find_last_not_of("\r\n ") + 1 - first);
}

bool answer_has(std::string_view answer, std::string_view word) {
  return answer.find(word) != std::string_view::npos;
}

// ERROR and NO ANSWER are not final here: exchange_command counts both, but resends only on ERROR.
bool is_final_answer(std::string_view a) {
  return answer_has(a, "OK") || answer_has(a, "BUSY") || answer_has(a, "NO DIAL") ||
         answer_has(a, "CONNECT") || answer_has(a, "NO CARRIER");
}

bool is_progress_answer(std::string_view answer) {
  const std::string_view t = trimmed_answer(answer);
  return t == "RING" || t == "RINGING";
}

bool is_echo_of(std::string_view answer, std::string_view command) {
  const std::string_view c = trimmed_answer(command);
  // An empty command must match nothing, or the CR that opens an answer line would pass for an
  // echo and close it.
  return !c.empty() && trimmed_answer(answer) == c;
}

std::optional<std::string_view> numeric_result_words(std::string_view digits) {
  // read_modem_answer also asks about the empty text before an opening CR; without this test code
  // would stay 0 and read as OK.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  // String literals, so the words stay valid while the caller overwrites the buffer the digits
  // came from.
  static constexpr std::array<const char*, 9> kWords = {"OK",          "CONNECT", "RING",
                                                        "NO CARRIER",  "ERROR",   "CONNECT 1200",
                                                        "NO DIALTONE", "BUSY",    "NO ANSWER"};
  if (code < static_cast<int>(kWords.size())) return kWords[static_cast<std::size_t>(code)];
  // Only 9 falls through to nothing.
  if (code >= 10) return "CONNECT";
  return std::nullopt;
}

std::optional<std::string_view> dial_result(std::string_view answer) {
  // The failures first: "NO CARRIER" is no CONNECT, whatever else the line holds.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWords = {{
      {"BUSY", "BUSY"},
      {"NO ANSWER", "NO ANSWER"},
      {"NO DIAL", "NO DIALTONE"},
      {"NO CARRIER", "NO CARRIER"},
      {"ERROR", "ERROR"},
      {"CONNECT", "CONNECT"},
  }};
  // The fixed name is returned, so "CONNECT 1200" gives "CONNECT", which carrier_after_dial
  // compares for equality.
  for (const auto& [word, name] : kWords)
    if (answer_has(answer, word)) return name;
  return std::nullopt;
}

}  // namespace rv
