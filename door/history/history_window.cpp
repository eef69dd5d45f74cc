// The counted part of the history, read from its end back.
#include "door/history/history_window.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "door/history/history_count.h"
#include "door/history/run_process.h"

namespace rv {

namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kTimeAt = kHistoryVersion.size() + 1, kTimeSize = 25;

std::optional<std::int64_t> time_of_line(std::string_view line) {
  if (line.size() < kTimeAt + kTimeSize || line.substr(0, kTimeAt - 1) != kHistoryVersion ||
      line[kTimeAt - 1] != '|')
    return std::nullopt;
  return parse_iso_time(line.substr(kTimeAt, kTimeSize));
}

}  // namespace

BackwardRead read_lines_backward(const ReadAt& read_at, std::uint64_t size,
                                 std::uint64_t most_bytes,
                                 const std::function<bool(std::string_view)>& line) {
  BackwardRead r;
  std::string block(kBlock, '\0');
  // The line being put together: its bytes after the block in hand, and whether it is
  // already too long to be one (then nothing more of it is kept).
  std::string tail;
  bool too_long = false;
  bool after_last_lf = true;  // the piece after the file's last LF is not a line yet
  auto emit = [&](std::string_view head) {
    if (after_last_lf) {
      after_last_lf = false;
      return true;
    }
    if (too_long || head.size() + tail.size() > kMaxHistoryLine + 1) return true;
    std::string joined;
    std::string_view whole = head;
    if (!tail.empty()) {
      joined.reserve(head.size() + tail.size());
      joined.append(head).append(tail);
      whole = joined;
    }
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);  // edited as DOS text
    return line(whole);
  };

  std::uint64_t pos = size;
  while (pos > 0 && r.bytes_read < most_bytes) {
    const auto n =
        static_cast<std::size_t>(std::min<std::uint64_t>({kBlock, pos, most_bytes - r.bytes_read}));
    const std::size_t got = read_at(pos - n, block.data(), n);
    if (got != n) break;  // a read error or a file cut short meanwhile: what was read stands
    pos -= n;
    r.bytes_read += n;
    std::size_t end = n;  // block[.. end) comes before `tail`
    // Each line end, last first (memrchr: the block is searched a word at a time).
    while (end > 0) {
      const void* lf = ::memrchr(block.data(), '\n', end);
      if (!lf) break;
      const auto i = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data());
      if (!emit(std::string_view(block.data() + i + 1, end - i - 1))) {
        r.stopped = true;
        return r;
      }
      tail.clear();
      too_long = false;
      end = i;
    }
    if (!too_long && end + tail.size() > kMaxHistoryLine + 1) {
      too_long = true;
      tail.clear();
    }
    if (!too_long) tail.insert(0, block.data(), end);
  }
  if (pos == 0) {
    r.reached_start = true;
    if (!emit({})) r.stopped = true;  // the file's first line
  }
  return r;
}

namespace {

constexpr std::size_t kFields = 12;
constexpr std::size_t kRunField = 4, kKindField = 5, kCallerField = 6, kTypedField = 7;

// The twelve fields of a line as written (still escaped), or nullopt when it has not twelve;
// a look that costs no copy, so the lines that can matter alone are read whole.
std::optional<std::array<std::string_view, kFields>> fields_of(std::string_view line) {
  std::array<std::string_view, kFields> f;
  std::size_t count = 0;
  const char* start = line.data();
  const char* const end = line.data() + line.size();
  for (const char* p = start;; ++p) {
    if (p < end && *p == '\\') {
      if (++p == end) return std::nullopt;  // a cut escape: the field is not whole
      continue;                             // the escaped byte never separates
    }
    if (p < end && *p != '|') continue;
    if (count == kFields) return std::nullopt;
    f[count++] = std::string_view(start, static_cast<std::size_t>(p - start));
    if (p == end) break;
    start = p + 1;
  }
  if (count != kFields) return std::nullopt;
  return f;
}

// A field's raw text: the field itself when it holds no escape (most do), else unescaped
// into `scratch`; nullopt when it is not a field the writer writes.
std::optional<std::string_view> field_value(std::string_view field, std::string& scratch) {
  if (field.find('\\') == std::string_view::npos) {
    for (char c : field)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127)
        return std::nullopt;
    return field;
  }
  std::optional<std::string> raw = unescape_history_field(field);
  if (!raw) return std::nullopt;
  scratch = std::move(*raw);
  return std::string_view(scratch);
}

}  // namespace

CountingWindow read_counting_window(const ReadAt& read_at, std::uint64_t size,
                                    const WindowRules& rules) {
  CountingWindow w;
  const std::string boot_mark = rules.this_boot.empty() ? "" : "boot=" + rules.this_boot;
  std::int64_t bound = rules.now;  // no line counts later than this
  const BackwardRead read =
      read_lines_backward(read_at, size, rules.most_bytes, [&](std::string_view text) {
        const std::optional<std::int64_t> when = time_of_line(text);
        if (!when) return true;
        const bool maybe_this_boot =
            !boot_mark.empty() && text.find(boot_mark) != std::string_view::npos;
        // A line dated before the window counts at no time inside it; only a line of this
        // boot needs a closer look, since it ends the read.
        if (*when < rules.since && !maybe_this_boot) return true;
        // Without a filter every line of the window is kept: it is read whole at once.
        // With one, a look at its fields first, and only a wanted line is read whole.
        std::optional<HistoryEntry> e;
        std::optional<std::array<std::string_view, kFields>> f;
        std::string run_scratch, caller_scratch, typed_scratch;
        std::optional<std::string_view> run;
        bool is_call = false;
        if (!rules.wanted) {
          e = parse_history_line(text);
          if (!e) return true;
          is_call = e->kind == HistoryKind::call;
          run = e->run;
        } else {
          f = fields_of(text);
          if (!f) return true;
          is_call = (*f)[kKindField] == "call";
          if (is_call || maybe_this_boot) {
            run = field_value((*f)[kRunField], run_scratch);
            if (!run) return true;
          }
        }
        bool this_boot = false;
        if (maybe_this_boot) {
          const std::optional<ProcessIdentity> p = run_process(*run);
          this_boot = p && p->boot == rules.this_boot;
        }
        const std::int64_t at = std::min(*when, bound);
        if (this_boot) bound = std::min(bound, *when);
        // Written by this clock before the window: every line before it is older still.
        const bool go_on = !(this_boot && at < rules.since);
        if (at < rules.since) return go_on;
        if (is_call && !run->empty()) w.ended_runs.emplace(*run);

        if (f) {
          const std::optional<std::string_view> caller =
                                                    field_value((*f)[kCallerField], caller_scratch),
                                                typed =
                                                    field_value((*f)[kTypedField], typed_scratch);
          if (!caller || !typed || !rules.wanted(*caller, *typed)) return go_on;
          e = parse_history_line(text);
          if (!e) return go_on;  // not a whole line of this version after all
        }
        CountedLine c;
        c.at = at;
        if (e->kind == HistoryKind::hold) {
          const std::optional<std::int64_t> until = hold_until(*e);
          // The hold's own span, from the time it counts at.
          c.hold_until =
              at + (until ? std::max<std::int64_t>(0, *until - e->when) : kHoldWithoutDeadlineS);
        }
        c.entry = std::move(*e);
        w.lines.push_back(std::move(c));
        return go_on;
      });
  w.bytes_read = read.bytes_read;
  w.cut_short = !read.stopped && !read.reached_start;
  std::reverse(w.lines.begin(), w.lines.end());
  return w;
}

CountingWindow counting_window_of(std::string_view bytes, const WindowRules& rules) {
  return read_counting_window(
      [bytes](std::uint64_t at, char* into, std::size_t n) {
        if (at >= bytes.size()) return std::size_t{0};
        const std::size_t got = std::min<std::size_t>(n, bytes.size() - at);
        std::copy_n(bytes.data() + at, got, into);
        return got;
      },
      bytes.size(), rules);
}

}  // namespace rv
