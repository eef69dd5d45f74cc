// One line of the callback history written and read back: its twelve fields, their
// escapes and its time stamp.
#include "door/history/history_line.h"

#include <array>
#include <cstdio>

#include "common/visible_text.h"

namespace rv {

namespace {

// Turns a HistoryEntry into one line of text and back, and picks the readable entries out of a
// whole block of lines. The writer escapes the fields and joins them with bare separators, so the
// parser can split first and unescape each piece afterwards. A block is cut at its line feeds, old
// lines are dropped after a look at their time stamp, and the rest go to the parser, which gives
// nothing for a line it cannot take whole. Writer and parser must agree on the order of the
// fields. No state is kept between calls.
constexpr char kSeparator = '|';
constexpr std::size_t kFields = 12;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at its very end. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Takes exactly `count` decimal digits, with no sign or space, and checks the bounds itself. After
// false, `value` may hold the digits read so far and must not be used.
bool digits_at(std::string_view text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::string_view to_string(HistoryKind kind) {
  switch (kind) {
    case HistoryKind::call:
      return "call";
    case HistoryKind::limit:
      return "limit";
    case HistoryKind::hold:
      return "hold";
  }
  return "call";
}

std::string escape_history_field(std::string_view raw) {
  return visible_field(raw, kSeparator);
}

std::optional<std::string> unescape_history_field(std::string_view field) {
  return unescape_visible(field, {.separator = kSeparator, .exact = true});
}

std::string format_history_line(const HistoryEntry& e) {
  const std::array<std::string_view, kFields> fields = {
      kHistoryVersion, e.time,  e.port,   e.node,  e.run,     to_string(e.kind),
      e.caller,        e.typed, e.dialed, e.route, e.outcome, e.end};
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back(kSeparator);
    // The version goes out as it stands; every other field is escaped, which leaves the separators
    // added here as the only bare ones.
    line += i == 0 ? std::string(fields[i]) : escape_history_field(fields[i]);
  }
  line.push_back('\n');
  return line;
}

std::optional<HistoryEntry> parse_history_line(std::string_view line) {
  if (line.size() > kMaxHistoryLine) return std::nullopt;
  std::array<std::string, kFields> fields;
  std::size_t count = 0, start = 0;
  // The loop runs one step past the last byte, so the end of the line closes the last field as a
  // separator would: "a|b" stores "a" at i = 1 and "b" at i = 3.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '\\') {
      if (i + 1 == line.size()) return std::nullopt;  // a cut escape: the field is not whole
      ++i;                                            // the escaped byte never separates
      continue;
    }
    if (i < line.size() && line[i] != kSeparator) continue;
    // A thirteenth field refuses the line before anything is stored past the end of the array.
    if (count == kFields) return std::nullopt;
    std::optional<std::string> raw = unescape_history_field(line.substr(start, i - start));
    if (!raw) return std::nullopt;
    fields[count++] = std::move(*raw);
    start = i + 1;
  }
  if (count != kFields || fields[0] != kHistoryVersion) return std::nullopt;

  HistoryEntry e;
  e.time = fields[1];
  std::optional<std::int64_t> when = parse_iso_time(e.time);
  if (!when) return std::nullopt;
  e.when = *when;
  e.port = fields[2];
  e.node = fields[3];
  e.run = fields[4];
  if (fields[5] == "call") {
    e.kind = HistoryKind::call;
  } else if (fields[5] == "limit") {
    e.kind = HistoryKind::limit;
  } else if (fields[5] == "hold") {
    e.kind = HistoryKind::hold;
  } else {
    return std::nullopt;
  }
  e.caller = fields[6];
  e.typed = fields[7];
  e.dialed = fields[8];
  e.route = fields[9];
  e.outcome = fields[10];
  e.end = fields[11];
  return e;
}

std::string iso_local_time(const std::tm& t, long utc_offset_s) {
  const char sign = utc_offset_s < 0 ? '-' : '+';
  // The sign is taken off before the division, or it would show up in both parts: -12600 gives 3
  // and 30, written as -03:30.
  const long off = utc_offset_s < 0 ? -utc_offset_s : utc_offset_s;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, sign, (off / 3600) % 100,
                (off / 60) % 60);
  return text;
}

std::optional<std::int64_t> parse_iso_time(std::string_view s) {
  // 2026-12-22T20:05:00+01:00
  if (s.size() != 25 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || (s[19] != '+' && s[19] != '-') || s[22] != ':')
    return std::nullopt;
  int year, month, day, hour, minute, second, off_h, off_m;
  if (!digits_at(s, 0, 4, year) || !digits_at(s, 5, 2, month) || !digits_at(s, 8, 2, day) ||
      !digits_at(s, 11, 2, hour) || !digits_at(s, 14, 2, minute) || !digits_at(s, 17, 2, second) ||
      !digits_at(s, 20, 2, off_h) || !digits_at(s, 23, 2, off_m))
    return std::nullopt;
  // Second 60 is let through for a leap second and counts as the first second of the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      off_h > 23 || off_m > 59)
    return std::nullopt;
  const std::int64_t days =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Local time east of UTC is ahead of it, so the signed offset is subtracted below:
  // 20:05:00+01:00 becomes 19:05:00 UTC.
  const std::int64_t offset = (std::int64_t{off_h} * 3600 + off_m * 60) * (s[19] == '-' ? -1 : 1);
  return days * 86400 + hour * 3600 + minute * 60 + second - offset;
}

std::vector<HistoryEntry> read_history_lines(std::string_view bytes,
                                             std::optional<std::int64_t> since) {
  constexpr std::size_t kTimeAt = kHistoryVersion.size() + 1, kTimeSize = 25;
  std::vector<HistoryEntry> out;
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
       start = end + 1, end = bytes.find('\n', start)) {
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited as DOS text
    if (since && line.size() > kTimeAt + kTimeSize) {
      const std::optional<std::int64_t> when = parse_iso_time(line.substr(kTimeAt, kTimeSize));
      // Only a time that can be read and lies before `since` drops the line here; a time equal to
      // it stays. A line with an unreadable time goes on to the full parser, which refuses it.
      if (when && *when < *since) continue;
    }
    std::optional<HistoryEntry> e = parse_history_line(line);
    if (e) out.push_back(std::move(*e));
  }
  return out;
}

}  // namespace rv
