// The node search for the outdial network: which of the caller's numbers a node of
// PCP.DAT reaches, with that node's connect command and dial prefix, and whether the door's
// start time lies in the network's off-peak window.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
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

// An area-code line reaches number n when its first word (up to the first space; a line
// without a space has none) is the number's area code and the number's exchange occurs
// anywhere in the line.
bool reaches(std::string_view line, std::string_view first_word, std::string_view area_code,
             std::string_view exchange) {
  if (area_code.empty() || first_word != area_code) return false;
  return line.find(exchange) != std::string_view::npos;
}

// The text in capitals, eight characters at a time: a byte from 'a' to 'z' loses its 0x20
// bit (bytes from 0x80 on stay as they are). False when no byte has its 0x40 bit, which
// every letter has: then the text holds no word.
bool to_upper(std::span<char> text) {
  const std::size_t length = text.size();
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    seen |= w;
    const std::uint64_t low7 = w & ~kHigh;
    const std::uint64_t from_a = low7 + (0x80 - 'a') * kOnes;      // high bit: at least 'a'
    const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;  // high bit: past 'z'
    const std::uint64_t lower = from_a & ~past_z & ~w & kHigh;
    w ^= lower >> 2;
    std::memcpy(text.data() + i, &w, 8);
  }
  for (; i < length; ++i) {
    seen |= static_cast<std::uint8_t>(text[i]);
    text[i] = ascii_upper(text[i]);
  }
  return (seen & 0x4040404040404040u) != 0;
}

// A PCP.DAT that is there but cannot be read: no PC Pursuit this run, said on the local
// screen and in the log.
void no_pcp_list(Door& d, Screen& screen, int error_number) {
  const std::string reason = "PCP.DAT cannot be read: " + error_text(error_number);
  screen.put("\r\n" + reason + ", no PC Pursuit callbacks.\r\n");
  d.write_log_entry("No PC Pursuit callbacks: " + reason);
}

}  // namespace

// Looks both numbers up in PCP.DAT, a list of node groups (a node line, its prefix line,
// then the area codes and exchanges the node reaches), and keeps for a number it finds the
// node's connect command and its modem's dial prefix.
void Door::pcp_search() {
  verdicts_.pcp_window = false;
  TextPieceReader pcp(node_file("PCP.DAT"), *files_);
  if (!pcp.is_open()) {
    // Without the node list no number is reachable through PC Pursuit; the sysop is told.
    if (errno == ENOENT) {
      platform_.screen.put("\r\nPCP.DAT file not found, no PC Pursuit callbacks.\r\n");
    } else {
      no_pcp_list(*this, platform_.screen, errno);
    }
    return;
  }
  // The classes as the local list gave them, for a list that cannot be read to its end.
  const std::array<NumberClass, 2> classes = verdicts_.number_class;

  // One pass for both numbers: each takes the node and prefix lines above the first line
  // that reaches it (or the last ones of the file), as a pass of its own would. The group
  // being read is kept as its words and written into a number's fields only once that
  // number is settled.
  struct Group {
    bool node = false, prefix = false;  // a node line, a prefix line (or node line) seen
    Text<80> node_name{}, dial_prefix{};
  } group;
  auto settle = [&](std::size_t n) {
    if (group.node) {
      // Cut to the buffer when node name and account are too long together.
      std::string_view node_name = text_of(group.node_name);
      std::string_view account = text_of(config_.pcp_account);
      format_text(verdicts_.pcp_node[n], "C %.*s/24,%.*s", static_cast<int>(node_name.size()),
                  node_name.data(), static_cast<int>(account.size()), account.data());
    }
    if (group.prefix) {
      std::string_view dial_prefix = text_of(group.dial_prefix);
      format_text(verdicts_.pcp_prefix[n], "ATDT%.*s", static_cast<int>(dial_prefix.size()),
                  dial_prefix.data());
    }
  };
  std::array<bool, 2> pcp_found = {false, false};
  Text<200> piece{};
  while (!(pcp_found[0] && pcp_found[1])) {
    if (!pcp.next(piece)) break;
    // The piece up to a NUL in it, in capitals.
    std::string_view text(piece.data(), pcp.length());
    const bool words = to_upper({piece.data(), text.size()});
    if (words && text.find("NODE") != std::string_view::npos) {
      group.node = group.prefix = true;
      set_text(group.node_name, word_after_first_space(text));
      clear_text(group.dial_prefix);
    } else if (words && text.find("PREFIX") != std::string_view::npos) {
      group.prefix = true;
      set_text(group.dial_prefix, word_after_first_space(text));
    } else if (starts_with_digit(text)) {
      // The first word is short: looked for byte by byte.
      std::size_t space = 0;
      while (space < text.size() && text[space] != ' ') ++space;
      if (space == text.size()) continue;
      const std::string_view first_word = text.substr(0, space);
      for (std::size_t n = 0; n < 2; ++n) {
        if (pcp_found[n] || !reaches(text, first_word, text_of(caller_.numbers[n].area_code),
                                     text_of(caller_.numbers[n].prefix)))
          continue;
        pcp_found[n] = true;
        settle(n);
        if (verdicts_.number_class[n] != NumberClass::local)
          verdicts_.number_class[n] = NumberClass::pc_pursuit;
        verdicts_.pcp_window = in_offpeak_window(start_time_);
      }
    }
  }
  for (std::size_t n = 0; n < 2; ++n)
    if (!pcp_found[n]) settle(n);
  // Part of the node list says nothing of the rest: no number goes through PC Pursuit.
  if (pcp.read_error() != 0) {
    verdicts_.number_class = classes;
    verdicts_.pcp_window = false;
    no_pcp_list(*this, platform_.screen, pcp.read_error());
  }
}

}  // namespace rv
