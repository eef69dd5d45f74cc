// line_probe: opens port 1 as the door would (RELLAVOX_COM1 names the device or the
// rfc2217:// address), sends the bytes given in hex as the first argument and expects
// them back from an echoing far end. Prints what it saw, one fact a line:
//   OPEN ok | OPEN failed: <reason>;  NOTICE <text>;  ECHO ok | ECHO got <hex>;  CARRIER 0|1
// Exit code 0 when the echo came back whole. Every wait is bounded (3 s for the echo).
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/platform/polled_source.h"
#include "common/platform/posix/port_map.h"

namespace {

std::string from_hex(const char* h) {
  std::string out;
  for (std::size_t i = 0; h[i] && h[i + 1]; i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(h + i, 2), nullptr, 16)));
  return out;
}

std::string to_hex(const std::string& s) {
  std::string out;
  char b[3];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = from_hex(argc > 1 ? argv[1] : "");
  rv::LineOpenResult r = rv::open_port(1);
  if (!r.line) {
    std::printf("OPEN failed: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("OPEN ok\n");
  rv::SerialLine& line = *r.line;
  line.set_notice_handler([](const std::string& t) { std::printf("NOTICE %s\n", t.c_str()); });
  std::printf("CARRIER %d\n", line.carrier() ? 1 : 0);

  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::seconds(3);
  std::string got;
  std::size_t sent = 0;
  while (got.size() < out.size() && clock::now() < deadline) {
    if (sent < out.size() && line.can_send()) line.send(static_cast<std::uint8_t>(out[sent++]));
    while (line.data_waiting()) got.push_back(static_cast<char>(line.receive()));
    const rv::PolledSource* polled = rv::polled_part(&line);
    pollfd p{polled ? polled->poll_fd() : -1, POLLIN, 0};
    ::poll(&p, p.fd >= 0 ? 1 : 0, sent < out.size() ? 1 : 20);
  }
  if (got == out)
    std::printf("ECHO ok\n");
  else
    std::printf("ECHO got %s\n", to_hex(got).c_str());
  std::printf("CARRIER %d\n", line.carrier() ? 1 : 0);
  std::fflush(stdout);
  return got == out ? 0 : 1;
}
