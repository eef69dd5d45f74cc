// What a modem's answer line says: the result words the door acts on (upper case,
// anywhere in the line), progress lines that are not an answer yet (RING, RINGING), the
// echo of the command just sent, and numeric result codes (V0) in their verbose words.
#pragma once

#include <optional>
#include <string_view>

namespace rv {

// The line without the line ends and blanks around it.
std::string_view trimmed_answer(std::string_view answer);
// The word anywhere in the line; the whole line is searched, past any NUL byte in it.
bool answer_has(std::string_view answer, std::string_view word);
// OK, BUSY, NO DIAL..., CONNECT..., NO CARRIER: the exchange ends.
bool is_final_answer(std::string_view answer);
// RING or RINGING alone on the line.
bool is_progress_answer(std::string_view answer);
// The line is the command line itself (without its line ends): the modem's echo.
bool is_echo_of(std::string_view answer, std::string_view command);
// A numeric result code (one to three digits) in its verbose words: 0 OK, 1 CONNECT,
// 2 RING, 3 NO CARRIER, 4 ERROR, 5 CONNECT 1200, 6 NO DIALTONE, 7 BUSY, 8 NO ANSWER, and
// 10 and up a CONNECT with a speed. Nothing for other text or other codes.
std::optional<std::string_view> numeric_result_words(std::string_view digits);
// What a dial's answer says in the words the history and the local screen use: BUSY,
// NO ANSWER, NO DIALTONE, NO CARRIER, ERROR, CONNECT; nothing when it is none of these.
std::optional<std::string_view> dial_result(std::string_view answer);

}  // namespace rv
