// Telling rellset's options, settings and the directory apart.
#include "editor/command_line.h"

#include "common/visible_text.h"

namespace rv {

// Sorts the arguments into options and plain words first, then judges the words by the mode, so
// options may stand anywhere. The first error ends the parse with Mode::bad; settings or dir may
// be partly filled by then, so mode must be checked before they are used.
EditorCommand parse_editor_command(std::span<const std::string_view> args) {
  EditorCommand cmd;
  bool show = false, set = false;
  std::vector<std::string_view> plain;
  auto bad = [&cmd](std::string why) {
    cmd.mode = EditorCommand::Mode::bad;
    cmd.error = std::move(why);
    return cmd;
  };
  for (std::string_view a : args) {
    if (a == "--show") {
      show = true;
    } else if (a == "--show-secrets") {
      show = cmd.show_secrets = true;
    } else if (a == "--set") {
      set = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is one character long and so passes on as a plain word.
      return bad("unknown argument '" + printable(a) + "'");
    } else {
      plain.push_back(a);
    }
  }
  if (show && set) return bad("--show and --set do not go together");
  if (show) {
    if (plain.size() > 1) return bad("--show takes one directory at most");
    cmd.mode = EditorCommand::Mode::show;
    if (!plain.empty()) cmd.dir = std::string(plain[0]);
    return cmd;
  }
  if (set) {
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Tested before the position, so a last word with "=" is a setting too: "A=1 node" gives one
      // setting and dir "node", while "node A=1" fails at "node".
      if (plain[i].find('=') != std::string_view::npos) {
        cmd.settings.emplace_back(plain[i]);
      } else if (i + 1 == plain.size()) {
        cmd.dir = std::string(plain[i]);
      } else {
        return bad("'" + printable(plain[i]) +
                   "' is no LABEL=VALUE, and only the last argument may be the directory");
      }
    }
    if (cmd.settings.empty()) return bad("--set needs at least one LABEL=VALUE");
    cmd.mode = EditorCommand::Mode::set;
    return cmd;
  }
  if (!plain.empty()) return bad("unknown argument '" + printable(plain[0]) + "'");
  return cmd;
}

}  // namespace rv
