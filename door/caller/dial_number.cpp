// What a callback's dial line dials after the modem's dial prefix, in the local,
// home-area toll and other-area forms.
#include "door/caller/dial_number.h"

namespace rv {

Text<24> dial_number(DialForm form, std::int16_t area, std::string_view exchange,
                     std::string_view line) {
  Text<24> number{};
  const int ex_len = static_cast<int>(exchange.size());
  const int line_len = static_cast<int>(line.size());
  switch (form) {
    case DialForm::local:
      format_text(number, "%.*s-%.*s", ex_len, exchange.data(), line_len, line.data());
      break;
    case DialForm::toll_home_area:
      format_text(number, "1-%.*s-%.*s", ex_len, exchange.data(), line_len, line.data());
      break;
    case DialForm::toll_other_area:
      format_text(number, "1-%d-%.*s-%.*s", static_cast<int>(area), ex_len, exchange.data(),
                  line_len, line.data());
      break;
  }
  return number;
}

}  // namespace rv
