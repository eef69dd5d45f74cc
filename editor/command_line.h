// rellset's command line: no argument runs the form in the current directory; --show and
// --set read and change the configuration of a node directory from a script.
//
//   rellset --show [--show-secrets] [DIR]
//   rellset --set LABEL=VALUE... [DIR]      (DIR, without "=", comes last)
//
// --help and --version are answered before this (help_version.h).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

struct EditorCommand {
  enum class Mode { form, show, set, bad } mode = Mode::form;
  bool show_secrets = false;
  std::filesystem::path dir = ".";
  std::vector<std::string> settings;
  std::string error;  // Mode::bad: what is wrong with the command line
};

EditorCommand parse_editor_command(std::span<const std::string_view> args);

}  // namespace rv
