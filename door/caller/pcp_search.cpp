// The node search for the outdial network: which of the caller's numbers a node of
// PCP.DAT reaches, with that node's connect command and dial prefix, and whether the door's
// start time lies in the network's off-peak window.
#include <string_view>

#include "door/caller/list_value.h"
#include "door/caller/offpeak_window.h"
#include "door/caller/text_pieces.h"
#include "door/core/door.h"

namespace rv {

namespace {

bool is_word_end(char c) {
  return c == ' ' || c == '\n' || c == '\r';
}

// The word after the line's first space, up to the next space or the line end; empty when
// the line has no space.
std::string_view word_after_first_space(std::string_view line) {
  std::size_t start = line.find(' ');
  if (start == std::string_view::npos) return {};
  ++start;
  std::size_t end = start;
  while (end < line.size() && !is_word_end(line[end])) ++end;
  return line.substr(start, end - start);
}

// An area-code line reaches number n when its first word is the number's area code and
// the number's exchange occurs anywhere in the line.
bool reaches(std::string_view line, std::string_view area_code, std::string_view exchange) {
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos || area_code.empty()) return false;
  if (line.substr(0, space) != area_code) return false;
  return line.find(exchange) != std::string_view::npos;
}

void to_upper(std::span<char> text) {
  for (char& c : text) {
    if (c == '\0') break;
    c = ascii_upper(c);
  }
}

}  // namespace

// Looks both numbers up in PCP.DAT, a list of node groups (a node line, its prefix line,
// then the area codes and exchanges the node reaches), and keeps for a number it finds the
// node's connect command and its modem's dial prefix.
void Door::pcp_search() {
  pcp_window = false;
  TextPieceReader pcp(node_file("PCP.DAT"));
  if (!pcp.is_open()) {
    // Without the node list no number is reachable through PC Pursuit; the sysop is told.
    p.screen.put("\r\nPCP.DAT file not found, no PC Pursuit callbacks.\r\n");
    return;
  }

  for (std::size_t n = 0; n < 2; ++n) {
    pcp.rewind();
    bool pcp_found = false;
    while (!pcp_found) {
      if (!pcp.next(eline)) break;
      to_upper(eline);
      std::string_view text = text_of(eline);
      if (text.find("NODE") != std::string_view::npos) {
        // Cut to the buffer when node name and account are too long together.
        std::string_view node_name = word_after_first_space(text);
        std::string_view account = text_of(config.pcp_account);
        format_text(pcp_node[n], "C %.*s/24,%.*s", static_cast<int>(node_name.size()),
                    node_name.data(), static_cast<int>(account.size()), account.data());
        set_text(pcp_prefix[n], "ATDT");
      } else if (text.find("PREFIX") != std::string_view::npos) {
        std::string_view dial_prefix = word_after_first_space(text);
        format_text(pcp_prefix[n], "ATDT%.*s", static_cast<int>(dial_prefix.size()),
                    dial_prefix.data());
      } else if (starts_with_digit(text) &&
                 reaches(text, text_of(u_phone[n].area_code), text_of(u_phone[n].prefix))) {
        pcp_found = true;
        if (local[n] != NumberClass::local) local[n] = NumberClass::pc_pursuit;
        pcp_window = in_offpeak_window(tm);
      }
    }
  }
}

}  // namespace rv
