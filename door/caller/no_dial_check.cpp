// The numbers the door never dials, checked twice: when the caller's numbers are judged
// (a match, or a number the door cannot dial as written, is not offered), and once more
// in the dial step itself (a match is never sent).
#include <memory>
#include <string>
#include <type_traits>

#include "common/visible_text.h"
#include "door/caller/dial_number.h"
#include "door/caller/no_dial_list.h"
#include "door/core/door.h"

namespace rv {

namespace {
// What no_dial holds for a number when the list cannot be read: not an entry, but the file
// that could not be checked.
constexpr std::string_view kUnreadableNoDialList = "NODIAL.LST";
}  // namespace

static_assert(std::is_same_v<Verdicts::NoDialEntry, NoDialList::Entry>,
              "the door keeps a matched entry as the list gives it");

const NoDialList& Door::no_dial_list() {
  if (!no_dial_list_) {
    no_dial_list_ =
        std::make_unique<NoDialList>(NoDialList::load(node_file("NODIAL.LST"), *files_));
    for (const std::string& note : no_dial_list_->notes())
      platform_.screen.put("\r\n" + note + "\r\n");
  }
  return *no_dial_list_;
}

// Every dial line a number could produce: the local form (which an outdial modem dials
// too), and the long-distance forms without and with its area code; the local form is also
// the number's seven-digit local part. A number with more digits than the door dials has
// no dial line: it is matched whole, as the caller wrote it (an international access code
// in front, say), and is never offered either way; the log says which and why.
void Door::no_dial_check() {
  const NoDialList& list = no_dial_list();
  for (std::size_t n = 0; n < 2; ++n) {
    clear_text(verdicts_.no_dial[n]);
    const Number& number = caller_.numbers[n];
    if (!number.good) continue;
    if (!list.unreadable().empty()) {
      // No number can be checked: each is refused as a listed one is.
      set_text(verdicts_.no_dial[n], kUnreadableNoDialList);
      write_log_entry("Will not call " + visible_text(text_of(number.typed)) +
                      ": NODIAL.LST cannot be read: " + list.unreadable());
      continue;
    }
    const std::string_view exchange = text_of(number.prefix), last_four = text_of(number.suffix);
    std::optional<std::string_view> hit;
    if (number.callable()) {
      hit = list.match(text_of(dial_number(DialForm::local, 0, exchange, last_four)));
      if (!hit)
        hit = list.match(text_of(dial_number(DialForm::toll_home_area, 0, exchange, last_four)));
      if (!hit && number.area != 0)
        hit = list.match(
            text_of(dial_number(DialForm::toll_other_area, number.area, exchange, last_four)));
    } else {
      hit = list.match(text_of(number.digits));
    }
    if (hit) {
      set_text(verdicts_.no_dial[n], *hit);
      write_log_entry("Will not call " + visible_text(text_of(number.typed)) +
                      ": matches no-dial entry " + std::string(*hit));
    } else if (number.too_long) {
      write_log_entry("Will not call " + visible_text(text_of(number.typed)) + ": " +
                      std::to_string(text_of(number.digits).size()) +
                      " digits, more than the BBS dials (10, or 11 beginning with 1)");
    }
  }
}

bool Door::no_dial_refuses(std::string_view number) {
  if (!no_dial_list().unreadable().empty()) {
    write_log_entry("Dial line not sent: " + visible_text(number) +
                    ": NODIAL.LST cannot be read: " + no_dial_list().unreadable());
    return true;
  }
  std::optional<std::string_view> hit = no_dial_list().match(number);
  if (!hit) return false;
  write_log_entry("Dial line not sent: " + visible_text(number) + " matches no-dial entry " +
                  std::string(*hit));
  return true;
}

}  // namespace rv
