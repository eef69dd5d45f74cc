// The configuration record's 652 bytes decoded into settings and encoded back byte for
// byte, and the file read and written.
#include "common/config_record.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rv {
namespace {

// Reads fields out of a record that may be short: a byte past the end counts as 0, so no offset
// can read outside the span.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::uint8_t at(std::size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
  std::int16_t word(std::size_t off) const {
    // Low byte first: 34 12 in hex gives 0x1234, and FF FF gives -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at(off) | (at(off + 1) << 8)));
  }
  template <std::size_t N>
  void text(std::size_t off, Text<N>& t) const {
    // Copies all N bytes, not stopping at a zero, so whatever follows the text in its field
    // survives a decode and encode.
    for (std::size_t i = 0; i < N; ++i) t[i] = static_cast<char>(at(off + i));
  }
};

// Writes into the caller's array without a bounds check, so every offset plus its field's width
// must stay within kConfigSize.
struct Writer {
  std::array<std::uint8_t, kConfigSize>& out;
  void word(std::size_t off, std::int16_t v) {
    // Through the unsigned type a negative value splits into plain bytes: -2 becomes 0xFFFE,
    // stored as FE FF.
    auto u = static_cast<std::uint16_t>(v);
    out[off] = static_cast<std::uint8_t>(u & 0xFF);
    out[off + 1] = static_cast<std::uint8_t>(u >> 8);
  }
  template <std::size_t N>
  void text(std::size_t off, const Text<N>& t) {
    for (std::size_t i = 0; i < N; ++i) out[off + i] = static_cast<std::uint8_t>(t[i]);
  }
};

}  // namespace

// Never fails: input beyond kConfigSize is ignored and fields missing from a short one come out as
// zeros. No value is checked for its range here.
DoorConfig decode_config(std::span<const std::uint8_t> bytes) {
  Reader r{bytes.size() > kConfigSize ? bytes.first(kConfigSize) : bytes};
  DoorConfig c;
  // The four flag groups start 10 bytes apart, so group 2 begins 20 bytes after the first.
  for (std::size_t g = 0; g < 4; ++g) r.text(cfg_offset::val_flag + g * 10, c.val_flag[g]);
  c.val_sec = r.word(cfg_offset::val_sec);
  c.dupe = r.word(cfg_offset::dupe);
  r.text(cfg_offset::init_string, c.init_string);
  r.text(cfg_offset::dial_string, c.dial_string);
  r.text(cfg_offset::hang_string, c.hang_string);
  r.text(cfg_offset::special_string, c.special_string);
  r.text(cfg_offset::ld_string, c.ld_string);
  r.text(cfg_offset::off_string, c.off_string);
  c.port = r.word(cfg_offset::port);
  c.ld = r.word(cfg_offset::ld);
  r.text(cfg_offset::log_file, c.log_file);
  c.pcp = r.word(cfg_offset::pcp);
  r.text(cfg_offset::in_dial, c.in_dial);
  r.text(cfg_offset::pcp_account, c.pcp_account);
  r.text(cfg_offset::pcp_pass, c.pcp_pass);
  return c;
}

// The mirror of decode_config: a field added or moved in one must change in the other. The array
// starts zeroed, so a byte no field covers is written as 0.
std::array<std::uint8_t, kConfigSize> encode_config(const DoorConfig& c) {
  std::array<std::uint8_t, kConfigSize> out{};
  Writer w{out};
  for (std::size_t g = 0; g < 4; ++g) w.text(cfg_offset::val_flag + g * 10, c.val_flag[g]);
  w.word(cfg_offset::val_sec, c.val_sec);
  w.word(cfg_offset::dupe, c.dupe);
  w.text(cfg_offset::init_string, c.init_string);
  w.text(cfg_offset::dial_string, c.dial_string);
  w.text(cfg_offset::hang_string, c.hang_string);
  w.text(cfg_offset::special_string, c.special_string);
  w.text(cfg_offset::ld_string, c.ld_string);
  w.text(cfg_offset::off_string, c.off_string);
  w.word(cfg_offset::port, c.port);
  w.word(cfg_offset::ld, c.ld);
  w.text(cfg_offset::log_file, c.log_file);
  w.word(cfg_offset::pcp, c.pcp);
  w.text(cfg_offset::in_dial, c.in_dial);
  w.text(cfg_offset::pcp_account, c.pcp_account);
  w.text(cfg_offset::pcp_pass, c.pcp_pass);
  return out;
}

// A read that fails (a directory of that name, an I/O error) is a file that cannot be read,
// not a short one: its settings must not be taken as zeros. A FIFO or a device is never
// waited on. errno tells why on failure.
bool read_config_file(const std::filesystem::path& path, DoorConfig& out, std::string* why,
                      FileOps& ops) {
  const int fd = open_regular(ops, path.c_str(), O_RDONLY);
  if (fd < 0) {
    if (why) *why = error_text(errno);
    return false;
  }
  std::vector<std::uint8_t> buf(kConfigSize);
  const ssize_t got = read_fully(ops, fd, buf.data(), buf.size());
  // Kept before the close, which may overwrite errno.
  const int error_number = errno;
  ops.close(fd);
  // On failure out is left as the caller had it.
  if (got < 0) {
    if (why) *why = error_text(error_number);
    errno = error_number;
    return false;
  }
  // Cut to what was really read: a file of 10 bytes decodes from those 10, the rest as zeros, and
  // an empty one succeeds as a blank record.
  buf.resize(static_cast<std::size_t>(got));
  out = decode_config(buf);
  return true;
}

}  // namespace rv
