// judge_local_numbers: classes the caller's two numbers from LOCAL.LST, the sysop's list of the
// BBS's own area code (the first line that starts with a digit) and the local exchanges
// (every later such line): long distance, a toll call inside the home area, or local.
#include <cerrno>

#include "door/caller/list_value.h"
#include "door/caller/text_pieces.h"
#include "door/core/door.h"

namespace rv {

void Door::judge_local_numbers() {
  TextPieceReader list(node_file("LOCAL.LST"), *files_);
  // A list that is there but cannot be read (or not to its end) would make local numbers
  // toll calls: the numbers are not judged at all.
  auto unreadable = [&](int error_number, bool opened) {
    platform_.std_out.write("\n\nLOCAL.LST file not found, Aborting....\n");
    if (opened)
      report_not_read("LOCAL.LST", error_number);
    else
      report_not_opened("LOCAL.LST", error_number);
    if (!opened && error_number == ENOENT) end_run(exit_code::ran, EndReason::no_local_list);
    log_text("Door could not judge the numbers: LOCAL.LST cannot be read: %s",
             error_text(error_number).c_str());
    end_run(exit_code::local_list_unreadable, EndReason::local_list_unreadable);
  };
  if (!list.is_open()) unreadable(errno, false);
  verdicts_.number_class = {NumberClass::long_distance, NumberClass::long_distance};

  // Headings before the area-code line are skipped; the area-code line counts even when
  // the file ends right after it.
  int local_area = 0;
  Text<200> piece{};
  for (;;) {
    bool more = list.next(piece);
    if (starts_with_digit(text_of(piece))) {
      local_area = leading_value(text_of(piece));
      break;
    }
    if (!more) break;
  }

  if (list.read_error() != 0) unreadable(list.read_error(), true);

  for (std::size_t n = 0; n < 2; ++n)
    if (caller_.numbers[n].area == 0 || caller_.numbers[n].area == local_area)
      verdicts_.number_class[n] = NumberClass::home_area_toll;

  // An exchange counts only with a line end behind it; once both numbers are local the
  // rest of the list cannot change anything.
  while (!(verdicts_.number_class[0] == NumberClass::local &&
           verdicts_.number_class[1] == NumberClass::local)) {
    if (!list.next(piece)) break;
    std::string_view text(piece.data(), list.length());  // up to a NUL in it
    if (!starts_with_digit(text)) continue;
    int local_pref = leading_value(text);
    for (std::size_t n = 0; n < 2; ++n)
      if (verdicts_.number_class[n] == NumberClass::home_area_toll &&
          local_pref == caller_.numbers[n].pref)
        verdicts_.number_class[n] = NumberClass::local;
  }
  if (list.read_error() != 0) unreadable(list.read_error(), true);
}

}  // namespace rv
