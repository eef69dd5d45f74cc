// What the BBS host needs of a run: the drop file and the user base a run would read, the
// way the upgrade goes back, and what the host makes of it (Synchronet takes no level of 90
// or more from a door; hosts that read flags as letters see only A to Z).
#include <string>

#include "door/check/check_context.h"
#include "door/core/door.h"
#include "door/host/door_sys_flags.h"
#include "door/host/drop_file_search.h"
#include "door/host/user_base.h"

namespace rv::check {

namespace {

constexpr int kSynchronetSysopLevel = 90;

// Packs the four flag sets into one 32-bit value, eight bits to a set with set A lowest: an X at
// val_flag[1][2] sets bit 8 * 1 + 2 = 10. Whatever the caller left in set is cleared first, and a
// character other than X or x leaves its bit at 0.
void mask_bits(const DoorConfig& config, std::uint32_t& set) {
  set = 0;
  for (std::size_t s = 0; s < 4; ++s)
    for (unsigned bit = 0; bit < 8; ++bit) {
      const char mask = config.val_flag[s][bit];
      if (mask == 'X' || mask == 'x') set |= std::uint32_t{1} << (8 * s + bit);
    }
}

}  // namespace

// Judges the drop file, user base and way back even when config is null; only the level and flag
// checks at the end need the settings. The results go into the context, so one problem does not
// keep the later checks from being made.
void check_host(Context& c, const DoorConfig* config) {
  const DoorOptions& o = c.setup.run_options;
  const DropFileSearch search = find_drop_file(c.setup.dir, o.drop_file);
  // Keeps this value when the search finds nothing, so the way back below is still judged for a
  // definite kind of drop file.
  DropFileKind kind = DropFileKind::exitinfo_bbs;
  const std::filesystem::path cfg = c.file(kConfigFileName);
  if (search.found) {
    kind = search.found->kind;
    // A plain EXITINFO.BBS that no option asked for is the ordinary case and gets no note.
    if (kind != DropFileKind::exitinfo_bbs || o.drop_file)
      c.note(search.found->path,
             std::string("the drop file a run would read (") + drop_file_kind_name(kind) + ")");
    if (!search.found->others.empty()) {
      std::string others;
      for (const std::string& name : search.found->others) others += " " + name;
      // Each name was added with a space in front, so substr(1) drops the first one; the list is
      // not empty here, which keeps that index valid.
      c.warning(search.found->path, "other drop files are here too (" + others.substr(1) +
                                        "): a run reads this one; name the right one with -D "
                                        "if the BBS can pass it");
    }
  } else if (!search.refused.empty()) {
    c.problem(search.searched, search.refused);
  } else if (o.drop_file) {
    c.note(search.searched,
           "no " + (search.named_file.empty() ? std::string("drop file") : search.named_file) +
               " here yet: the BBS writes it before it starts the door");
  }

  const UserBaseChoice base =
      choose_user_base(o.user_base, c.setup.dir, c.file("USERS.BBS"), o.synchronet_data);
  if (base.kind == UserBaseKind::none)
    c.note(cfg, "--user-base none: a run makes no duplicate check");
  if (base.kind == UserBaseKind::user_tab)
    c.note(base.path, "the user base of the duplicate check (Synchronet's user.tab)");

  const WaysBack ways = ways_back_for(kind, o);
  const std::filesystem::path drop =
      search.found ? search.found->path : c.setup.dir / drop_file_kind_name(kind);
  if (!ways.any())
    c.problem(drop, std::string("no way back for the upgrade: the BBS does not read ") +
                        drop_file_kind_name(kind) +
                        " back; give the door --on-validated \"PROGRAM ARG...\" or --moduser-dat");
  if (!config) return;
  // One sign of Synchronet is enough: an option, its user.tab as the user base, or moduser.dat as
  // the way back.
  const bool synchronet = o.synchronet_host || o.synchronet_data ||
                          base.kind == UserBaseKind::user_tab || ways.moduser_dat;
  // The cast makes the comparison unsigned, so a stored -1 would count as 65535 and be reported,
  // not slip under 90.
  const auto level = static_cast<std::uint16_t>(config->val_sec);
  if (synchronet && level >= kSynchronetSysopLevel)
    c.problem(cfg, "Validated SEC Level is " + std::to_string(level) +
                       ": Synchronet takes no level of " + std::to_string(kSynchronetSysopLevel) +
                       " or more back from a door; set it below " +
                       std::to_string(kSynchronetSysopLevel) + " with rellset");
  // Letters reach the host where the way back writes them as letters.
  const bool letters = (ways.drop_file && kind == DropFileKind::door_sys) || ways.moduser_dat;
  if (letters) {
    std::uint32_t set = 0;
    mask_bits(*config, set);
    c.note(cfg, "the flag masks set " +
                    (flag_letters(set).empty() ? std::string("no flag letter")
                                               : "the flag letters " + flag_letters(set)) +
                    " (A = bit 0 of set A ... Z = bit 1 of set D)");
    // Shifting out the lettered bits leaves those past Z. Z is bit 1 of set D, 3 * 8 + 1 = 25, so
    // an X at bit 2 of that set lands on 26 and brings the warning.
    if (set >> kFlagLetters)
      c.warning(cfg,
                "the flag masks set bits 2 to 7 of set D, which have no letter: the BBS "
                "never sees them");
  }
}

}  // namespace rv::check
