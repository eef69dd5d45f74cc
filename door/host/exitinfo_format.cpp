// EXITINFO.BBS, the QuickBBS drop file (Synchronet writes it for its "RBBS/QuickBBS" door
// type, 903 bytes): the speed word at 0, the caller's 158-byte user record at 241, the
// login time at 421, the time limit at 435 and, in the longer layouts, the user's record
// number at 445. Any length is read; what a short file lacks reads as zero.
#include "door/host/binary_fields.h"
#include "door/host/exitinfo_layout.h"
#include "door/host/formats.h"

namespace rv {

namespace {

// Value of a two-character decimal field; stops at the first non-digit.
int two_digits(std::span<const std::uint8_t> b, std::size_t off) {
  int v = 0;
  for (std::size_t i = 0; i < 2 && b[off + i] >= '0' && b[off + i] <= '9'; ++i)
    v = v * 10 + (b[off + i] - '0');
  return v;
}

class ExitInfoFormat final : public DropFileFormat {
 public:
  DropFileKind kind() const override { return DropFileKind::exitinfo_bbs; }
  CallerRecord read(std::span<const std::uint8_t> b) const override {
    namespace at = exitinfo;
    CallerRecord r;
    r.kind = kind();
    r.speed = word_field(b, at::speed);
    r.name = counted_field(b, at::name, at::name_chars);
    r.phones[0] = counted_field(b, at::home_phone, at::phone_chars);
    r.phones[1] = counted_field(b, at::data_phone, at::phone_chars);
    r.city = counted_field(b, at::city, at::city_chars);
    r.ansi = (byte_at(b, at::attributes) & at::ansi_attribute) != 0;
    for (std::size_t n = 0; n < 4; ++n) r.flags[n] = byte_at(b, at::flags + n);
    r.flags_known = true;
    r.level = word_field(b, at::level);
    ClockTime login;
    if (at::login_time + 5 <= b.size()) {
      login.hour = two_digits(b, at::login_time);
      login.minute = two_digits(b, at::login_time + 3);
    }
    r.login_time = login;
    r.time_limit_minutes = word_field(b, at::time_limit);
    r.user_number = word_field(b, at::user_number);
    return r;
  }
};

}  // namespace

const DropFileFormat& exitinfo_format() {
  static const ExitInfoFormat format;
  return format;
}

}  // namespace rv
