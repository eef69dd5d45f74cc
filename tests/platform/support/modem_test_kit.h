// Small tools for the emulated modem world's tests: a driver that feeds a HayesCore and
// collects its effects with their times, a party that records what reached it, and a DTE
// that types into a simulated line and reads what came back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/hayes_core.h"
#include "sim/line_port.h"
#include "sim/sim_line.h"
#include "sim/virtual_clock.h"

namespace rv::test {

// Feeds a core bytes and time the way the modem adapter does, and keeps what came out.
struct CoreDriver {
  explicit CoreDriver(HayesCore::Options options = {}) : core(options) {}

  void type(std::string_view bytes, std::int64_t at) {
    run_to(at);
    for (char c : bytes) core.from_dte(static_cast<std::uint8_t>(c), at);
    collect(at);
  }
  void dtr(bool on, std::int64_t at) {
    run_to(at);
    core.set_dtr(on, at);
    collect(at);
  }
  // Fires every deadline up to t, each at its own time.
  void run_to(std::int64_t t) {
    for (auto next = core.next_deadline(); next && *next <= t; next = core.next_deadline()) {
      core.advance_to(*next);
      collect(*next);
    }
  }
  void collect(std::int64_t now) {
    for (HayesCore::Effect& e : core.take_effects()) {
      switch (e.kind) {
        case HayesCore::Effect::Kind::to_dte:
          dte += e.bytes;
          break;
        case HayesCore::Effect::Kind::to_party:
          party += e.bytes;
          break;
        case HayesCore::Effect::Kind::carrier:
          carrier.push_back({now, e.on});
          break;
        case HayesCore::Effect::Kind::call_up:
          ++calls_up;
          break;
        case HayesCore::Effect::Kind::call_down:
          ++calls_down;
          break;
      }
    }
  }
  std::string take_dte() { return std::exchange(dte, ""); }

  HayesCore core;
  std::string dte;                                     // everything sent to the DTE
  std::string party;                                   // everything sent to the party
  std::vector<std::pair<std::int64_t, bool>> carrier;  // carrier changes and their times
  int calls_up = 0, calls_down = 0;
};

// A party behind a modem: it keeps what reached it and counts its calls' ends.
struct RecordingParty : LinePeer {
  void on_byte(LinePort& p, std::uint8_t b) override {
    port = &p;
    received.push_back(static_cast<char>(b));
  }
  void on_call_end(LinePort& /*p*/) override { ++calls_ended; }

  std::string received;
  int calls_ended = 0;
  LinePort* port = nullptr;
};

// The door's side of a simulated line, as a test types on it.
struct Dte {
  Dte(VirtualClock& c, SimLine& l) : clock(c), line(l) {}

  void type(std::string_view bytes) {
    for (char c : bytes) line.send(static_cast<std::uint8_t>(c));
  }
  // Everything received so far.
  std::string read() {
    std::string out;
    while (line.data_waiting()) out.push_back(static_cast<char>(line.receive()));
    return out;
  }
  // Moves virtual time to `at` (absolute) and reads what arrived.
  std::string read_at(std::int64_t at) {
    if (at > clock.now()) clock.advance(at - clock.now());
    return read();
  }
  bool carrier() { return line.carrier(); }
  void dtr(bool on) { line.set_modem_control(on, on); }
  void wait(std::int64_t ms) { clock.advance(ms); }

  VirtualClock& clock;
  SimLine& line;
};

}  // namespace rv::test
