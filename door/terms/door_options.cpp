// The door's command line: one table of every option, read for a run, shown by --help.
#include "door/terms/door_options.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "door/host/command_words.h"

namespace rv {

namespace {

// The text length check in limit_value and the wording in set_limit both hold to this same bound,
// so all three have to change together.
constexpr int kMaxLimit = 999;

// "off" or a whole number 0 to 999 (0 is off as well).
std::optional<int> limit_value(std::string_view text) {
  if (text == "off") return 0;
  // Three characters at most keeps v within 999, so the sum below cannot overflow. The length
  // counts, not the value: "0005" is refused although it means 5. A sign is refused as a
  // non-digit.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > kMaxLimit) return std::nullopt;
  return v;
}

// A missing value and an unusable one end the same way: limit is left untouched, which is why the
// message can quote it as the value being kept. With "--number-limit 5 --number-limit x" that is
// 5, from the first use.
void set_limit(int& limit, std::string_view name, std::optional<std::string_view> value,
               std::string& problem) {
  // This tests whether there is a value, not whether it is nonzero: "off" yields an optional
  // holding 0, which is stored and turns the limit off.
  if (std::optional<int> v = value ? limit_value(*value) : std::nullopt) {
    limit = *v;
  } else {
    problem =
        std::string(name) + " takes a count 0 to 999 or off; keeping " + std::to_string(limit);
  }
}

// Whole seconds from min to kMaxModemWaitS.
void set_seconds(int& seconds, std::string_view name, int min,
                 std::optional<std::string_view> value, std::string& problem) {
  int v = 0;
  // The length is checked before any digit is read, so v stays small whatever was typed; a
  // missing, empty or longer value makes the loop run over nothing.
  bool ok = value && !value->empty() && value->size() <= 3;
  for (char c : ok ? *value : std::string_view{}) {
    // The loop goes on after a bad character and v then holds a meaningless sum. That does no harm
    // because ok is tested before v below.
    if (c < '0' || c > '9') ok = false;
    v = v * 10 + (c - '0');
  }
  // Three digits can still exceed the maximum: 600 is accepted, 601 is not. The lower bound
  // differs by caller, as a pause of 0 is usable but a wait of 0 is not.
  if (ok && v >= min && v <= kMaxModemWaitS) {
    seconds = v;
  } else {
    problem = std::string(name) + " takes seconds " + std::to_string(min) + " to " +
              std::to_string(kMaxModemWaitS) + "; keeping " + std::to_string(seconds);
  }
}

// run: an option of a run; command: runs instead of a run and reads the arguments itself;
// of_command: an option of the command named in `of`.
enum class Kind { run, command, of_command };

// The table fills these fields by position, so their order here must match every row. The views
// point at string literals, which live as long as the program. Rows that are not Kind::run have a
// null set, so the kind must be checked before calling it.
struct Row {
  std::string_view name;   // "--number-limit"
  std::string_view alias;  // a short name ("-D"), or empty
  std::string_view value;  // its value as --help names it ("N", "PATH", "[DIR]"); empty: none
  Kind kind;
  // of_command: the command it belongs to; run: a command that takes it as well, or empty.
  std::string_view of;
  std::string_view help;  // one paragraph; --help wraps it
  // A run's option: sets it from the value after it (nullopt: none was given), or says in
  // `problem` why the value cannot be used (the option then keeps its default).
  void (*set)(DoorOptions&, std::optional<std::string_view> value, std::string& problem);
};

// Every option of rellavox, in --help's order. A new option is a new row.
const Row kRows[] = {
    {"--drop-file", "-D", "PATH", Kind::run, "",
     "the drop file (EXITINFO.BBS, DOOR.SYS, DOOR32.SYS, DORINFOn.DEF, CHAIN.TXT) or the "
     "folder that holds it, relative to the node directory; without it the door looks in "
     "the node directory, in that order",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       if (v && !v->empty()) {
         o.drop_file = std::filesystem::path(*v);
       } else {
         problem = "--drop-file needs the drop file or its folder; looking in the node directory";
       }
     }},
    {"--on-validated", "", "\"PROGRAM ARG...\"", Kind::run, "",
     "after a validation, run PROGRAM with its arguments, without a shell: the line is split "
     "once at spaces (quotes group), then {name} {user} {node} {level} {flags} {number} are "
     "replaced inside each argument by the caller's values; a status other than 0, or a "
     "program still running after 20 seconds (then killed), means the upgrade was not "
     "written",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       std::string why;
       // The split is done here only to find out whether the line can be split, and its words are
       // dropped; the text itself is kept. Without a value the split is not tried, why stays empty
       // and the message has no reason in brackets.
       if (v && split_command_words(*v, &why)) {
         o.on_validated = std::string(*v);
       } else {
         problem = "--on-validated needs a program to run" +
                   (why.empty() ? std::string() : " (" + why + ")") + "; running none";
       }
     }},
    {"--user-base", "", "PATH", Kind::run, "",
     "the user base of the duplicate check: Synchronet's user.tab (by that name), a file in "
     "the USERS.BBS layout, or a folder holding either; none: no duplicate check. Without "
     "it: USERS.BBS of the node, else user/user.tab under SBBSDATA",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       if (v && !v->empty()) {
         // The word "none" is stored like a path; telling the two apart is left to whoever reads
         // user_base.
         o.user_base = std::string(*v);
       } else {
         problem = "--user-base needs a path or none; using USERS.BBS";
       }
     }},
    {"--moduser-dat", "", "", Kind::run, "",
     "after a validation, write MODUSER.DAT (the level on line 2, the flag letters to add on "
     "line 4) beside the drop file, as Synchronet reads it; done without the option when "
     "the BBS is Synchronet and its drop file is not read back",
     [](DoorOptions& o, std::optional<std::string_view>, std::string&) { o.moduser_dat = true; }},
    {"--history-file", "", "PATH", Kind::run, "--history",
     "the callback history at PATH (relative to the node directory) instead of "
     "RELLAVOX.HIS; --history reads it there too",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       if (v && !v->empty()) {
         o.history_file = std::filesystem::path(*v);
       } else {
         problem = "--history-file needs a path; using " + std::string(kHistoryFileName);
       }
     }},
    {"--number-limit", "", "N", Kind::run, "",
     "at most N calls to one number in 24 hours (default 3; 0 or off: no limit)",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       set_limit(o.number_limit, "--number-limit", v, problem);
     }},
    {"--account-limit", "", "N", Kind::run, "",
     "at most N callbacks for one account in 24 hours (default 3; 0 or off: no limit)",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       set_limit(o.account_limit, "--account-limit", v, problem);
     }},
    {"--carrier", "", "SOURCE", Kind::run, "--check",
     "where the carrier is read: line (the line's carrier detect), results (the modem's "
     "result codes, for a line without a carrier signal) or auto (default: the line's own "
     "signal where it has one; a pty has none)",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       // An empty optional compares unequal to each of these words, so a missing value falls
       // through to the message without a check of its own.
       if (v == "line") {
         o.carrier = CarrierSource::line;
       } else if (v == "results") {
         o.carrier = CarrierSource::results;
       } else if (v == "auto") {
         o.carrier = CarrierSource::automatic;
       } else {
         problem = "--carrier takes line, results or auto; keeping " +
                   std::string(carrier_source_name(o.carrier));
       }
     }},
    {"--dial-pause", "", "S", Kind::run, "--check",
     "seconds between the hang-up string and the dial (0 to 600, default 3)",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       set_seconds(o.dial_pause_s, "--dial-pause", 0, v, problem);
     }},
    {"--dial-wait", "", "S", Kind::run, "",
     "seconds the dial's answer may take (1 to 600, default 60)",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       set_seconds(o.dial_wait_s, "--dial-wait", 1, v, problem);
     }},
    {"--dial", "", "PORT", Kind::run, "--check",
     "call the caller back on this modem of the door's own (a device path or "
     "rfc2217://HOST:PORT; RELLAVOX_DIAL without the option): needed when the caller is on "
     "a telnet connection (DOOR32.SYS comm type 2) or standard I/O. The caller's line stays "
     "open and is never hung up",
     [](DoorOptions& o, std::optional<std::string_view> v, std::string& problem) {
       if (v && !v->empty()) {
         o.dial_line = std::string(*v);
         // The origin is set together with the line so that the two agree; read_door_environment
         // replaces both when it supplies the line instead.
         o.dial_line_origin = "--dial";
       } else {
         problem =
             "--dial needs the dial modem's device or rfc2217://HOST:PORT; calling back "
             "on the caller's line";
       }
     }},
    {"--stdio", "", "", Kind::run, "--check",
     "the caller is on standard input and output (a standard-I/O door under a pty): the "
     "local screen stands aside and the door's own messages go to standard error; needs "
     "--dial or RELLAVOX_DIAL",
     [](DoorOptions& o, std::optional<std::string_view>, std::string&) { o.stdio_caller = true; }},
    {"--check", "", "[DIR]", Kind::command, "",
     "check the node directory DIR (the current directory without one) instead of running: "
     "one line per problem, then a summary; status 0 when a run would go through, 1 when it "
     "would not. Writes nothing and does not open the serial port",
     nullptr},
    {"--modem", "", "", Kind::of_command, "--check",
     "also open the port and, when no carrier is present, send the initialisation, "
     "2400-baud, off-hook and hang-up strings as a run does, showing each answer; never "
     "dials, never switches DTR",
     nullptr},
    {"--test-call", "", "NUMBER", Kind::command, "",
     "dial NUMBER once on the node's modem with its Initialization String and Dialing "
     "Prefix, show the modem's answers and the carrier, and hang up; a number on the "
     "no-dial list is never dialed, and nothing is logged; --carrier and --dial-wait as "
     "for a run. Status 0 when the call went through",
     nullptr},
    {"--history", "", "", Kind::command, "",
     "print the callback attempts of the last 7 days as a table, then a summary. Reads the "
     "history, never writes it",
     nullptr},
    {"--days", "", "N", Kind::of_command, "--history", "the last N days (1 to 100000)", nullptr},
    {"--caller", "", "NAME", Kind::of_command, "--history", "only the calls of caller NAME",
     nullptr},
    {"--number", "", "DIGITS", Kind::of_command, "--history", "only the calls to that number",
     nullptr},
    {"--help", "", "", Kind::command, "", "print this help and end", nullptr},
    {"--version", "", "", Kind::command, "", "print the version and end", nullptr},
};

// Matches the whole argument, so "--dial=PORT" and shortened names are not found. The test for an
// empty alias matters: without it an empty argument would match the first row that has no alias.
// The pointer is into the static table and stays valid.
const Row* find_row(std::string_view arg) {
  for (const Row& r : kRows)
    if (arg == r.name || (!r.alias.empty() && arg == r.alias)) return &r;
  return nullptr;
}

// A lone "--" counts as an option, while "-D" and "-5" do not. So "--number-limit -5" takes "-5"
// as its value, which limit_value then refuses, and an unknown argument with a single dash is
// ignored.
bool is_option(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-';
}

// Edits (insert, delete, change, swap two neighbours) from a to b; both are short.
std::size_t edits(std::string_view a, std::string_view b) {
  // d[i][j] holds the edits that turn the first i characters of a into the first j of b. The first
  // column is all deletions and the first row all insertions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of a deletion, an insertion, and a change, which costs nothing when the
      // characters agree. The swap below looks two back: for "--histroy" and "--history", d[8][8]
      // becomes d[6][6] + 1 = 1, where two changes would cost 2.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// "unknown option --histroy (did you mean --history?)"
std::string unknown_option(std::string_view arg) {
  constexpr std::size_t kLongest = 40;  // longer than any name: no likely typo of one
  std::string text = "unknown option " + std::string(arg.substr(0, kLongest)) +
                     (arg.size() > kLongest ? "..." : "");
  // Returning here also keeps the edit table small, since its size grows with the length of the
  // argument. One of exactly 40 characters is still shown whole and compared.
  if (arg.size() > kLongest) return text;
  const Row* closest = nullptr;
  std::size_t best = 3;  // at most two edits away
  for (const Row& r : kRows) {
    const std::size_t e = edits(arg, r.name);
    // The strict comparison gives a tie to the earlier row. Starting from 3, a row must be at most
    // two edits away, so a bare "--" gets no suggestion: even "--dial" is four away.
    if (e < best) {
      best = e;
      closest = &r;
    }
  }
  if (closest) text += " (did you mean " + std::string(closest->name) + "?)";
  return text;
}

// Reads a run's options; with `refused`, the first argument a run does not take.
DoorOptions read_run_options(int argc, const char* const* argv, std::string* problems,
                             std::string* refused) {
  DoorOptions o;
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const Row* row = find_row(a);
    if (!row || row->kind != Kind::run) {
      // Only the first refusal is kept, and reading goes on after it. When refused is given,
      // read_door_command_line has already found no command in argv, so a row reaching this point
      // belongs to a command and its `of` is filled: "--modem goes with --check".
      if (refused && refused->empty() && is_option(a)) {
        *refused = row ? std::string(a) + " goes with " + std::string(row->of) : unknown_option(a);
      }
      // Only the argument itself is passed over. In "--days 5" the 5 is looked at next on its own,
      // and is ignored because it does not begin with "--".
      continue;
    }
    std::optional<std::string_view> value;
    // A value is never another option: "--number-limit --account-limit 2" sets the second.
    if (!row->value.empty() && i + 1 < argc && !is_option(argv[i + 1])) value = argv[++i];
    std::string problem;
    // The kind test above guarantees that set is not null here. All rows write into the same o, so
    // when an option is repeated its last usable value stands.
    row->set(o, value, problem);
    if (problems && !problem.empty()) *problems += problem + "\n";
  }
  return o;
}

// Appends `text` from `column` on, wrapped to `width` columns, its further lines indented
// by `indent`.
void wrap(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
          std::size_t width) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // A column beyond the indent means the line already holds a word. The 1 is the space before
    // the next: at width 79 and column 70, a word of 8 still fits and one of 9 moves down. A word
    // too long for any line is written whole on its own, since an empty line never wraps.
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    at = end + 1;
  }
  out += '\n';
}

std::string heading(const Row& r) {
  // The deeper indent sets a command's own options under the command in the help.
  std::string h = r.kind == Kind::of_command ? "    " : "  ";
  if (!r.alias.empty()) h += std::string(r.alias) + ", ";
  h += r.name;
  if (!r.value.empty()) h += " " + std::string(r.value);
  return h;
}

// "[--days N]" as the usage shows an option.
std::string in_brackets(const Row& r) {
  return "[" + std::string(r.name) + (r.value.empty() ? "" : " " + std::string(r.value)) + "]";
}

}  // namespace

// The words are the ones --carrier accepts, so its message can quote a setting the user could type
// back. The switch has no default; automatic leaves it and shares the final return.
const char* carrier_source_name(CarrierSource source) {
  switch (source) {
    case CarrierSource::line:
      return "line";
    case CarrierSource::results:
      return "results";
    case CarrierSource::automatic:
      break;
  }
  return "auto";
}

// Passing no place for a refusal is what makes unknown options pass silently here. problems may be
// null as well, in which case the messages are dropped.
DoorOptions parse_door_options(int argc, const char* const* argv, std::string* problems) {
  return read_run_options(argc, argv, problems, nullptr);
}

DoorCommandLine read_door_command_line(int argc, const char* const* argv) {
  DoorCommandLine line;
  for (int i = 1; i < argc; ++i) {
    // Every argument is compared, even one standing where a value would: "--history-file --help"
    // asks for the help. This agrees with read_run_options, which does not take a "--" argument as
    // a value.
    const Row* row = find_row(argv[i]);
    if (row && row->kind == Kind::command) {
      line.command = row->name;
      line.command_at = i;
      // Run options given beside a command are not read here: options keeps its defaults and
      // problems stays empty. The command finds its arguments through command_at.
      return line;
    }
  }
  line.options = read_run_options(argc, argv, &line.problems, &line.refused);
  return line;
}

void read_door_environment(DoorOptions& options) {
  // Being set is enough for these two, even to an empty text. The folder and the dial line below
  // must also be non-empty to count.
  options.synchronet_host = std::getenv("SBBSNODE") || std::getenv("SBBSCTRL");
  if (const char* data = std::getenv("SBBSDATA"); data && *data)
    options.synchronet_data = std::filesystem::path(data);
  // Call this after the command line has been read: a dial_line that is already set wins over the
  // environment, and reading the options builds a fresh DoorOptions that would lose what was set
  // here.
  if (const char* dial = std::getenv("RELLAVOX_DIAL"); !options.dial_line && dial && *dial) {
    options.dial_line = dial;
    options.dial_line_origin = "RELLAVOX_DIAL";
  }
}

std::string door_usage_lines() {
  std::string out = "usage: rellavox [OPTION]...\n";
  for (const Row& command : kRows) {
    if (command.kind != Kind::command) continue;
    std::string line = "       rellavox " + std::string(command.name);
    if (!command.value.empty()) line += " " + std::string(command.value);
    // Matches on `of` rather than on the kind, so a run option that a command also takes appears
    // too. --history thus shows [--history-file PATH] before [--days N], in table order.
    for (const Row& r : kRows)
      if (r.kind != Kind::command && r.of == command.name) line += " " + in_brackets(r);
    out += line + "\n";
  }
  return out;
}

std::string door_options_help() {
  constexpr std::size_t kColumn = 24, kWidth = 79;
  std::string out = "Options (a run's first; a command runs instead of a run):\n";
  auto add = [&](const Row& r) {
    std::string h = heading(r);
    // At least two blanks must separate heading and text. "  -D, --drop-file PATH" has 22
    // characters and just fits; a longer heading gets a line of its own. The branch also protects
    // the subtraction below, which would wrap round for a heading longer than the column.
    if (h.size() + 2 > kColumn) {
      out += h + "\n" + std::string(kColumn, ' ');
    } else {
      out += h + std::string(kColumn - h.size(), ' ');
    }
    wrap(out, r.help, kColumn, kColumn, kWidth);
  };
  for (const Row& r : kRows)
    if (r.kind == Kind::run) add(r);
  for (const Row& command : kRows) {
    if (command.kind != Kind::command) continue;
    add(command);
    // Here the kind does matter: a run option that a command shares was already listed in the
    // first block, and is not repeated under the command.
    for (const Row& r : kRows)
      if (r.kind == Kind::of_command && r.of == command.name) add(r);
  }
  return out;
}

// The views point at the table's literals, so they outlive the vector. Aliases such as "-D" are
// not included.
std::vector<std::string_view> door_option_names() {
  std::vector<std::string_view> names;
  for (const Row& r : kRows) names.push_back(r.name);
  return names;
}

}  // namespace rv
