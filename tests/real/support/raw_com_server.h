// A bare RFC 2217 server in a thread of the test, for what a real server hides: the exact
// bytes the client sends, and a server that stops reading for a while.
//
// It listens on a free port of 127.0.0.1 with small socket buffers, takes one client,
// agrees to BINARY both ways and to COM-port control, reports carrier up, and from then on
// keeps every byte the client sends (while reading is on) and sends what the test queues,
// as fast as the socket takes it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rv::test {

class RawComServer {
 public:
  RawComServer();
  ~RawComServer();
  RawComServer(const RawComServer&) = delete;
  RawComServer& operator=(const RawComServer&) = delete;

  bool started() const { return port_ > 0; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Everything the client sent so far, and bounded waits for at least `count` bytes or for
  // what has come to satisfy `pred`.
  std::vector<std::uint8_t> received() const;
  std::size_t received_size() const;
  bool wait_for_bytes(std::size_t count, int timeout_ms = 10000) const;
  bool wait_for(const std::function<bool(const std::vector<std::uint8_t>&)>& pred,
                int timeout_ms = 10000) const;

  void set_reading(bool on) { reading_ = on; }
  // Queues bytes for the client.
  void send(const std::vector<std::uint8_t>& bytes);
  // Bytes queued that the socket has not taken yet, and those it has taken so far.
  std::size_t unsent() const;
  std::size_t sent() const;
  // How long the socket has taken nothing of a non-empty queue.
  std::chrono::milliseconds stalled_for() const;

 private:
  void serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{true};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::uint8_t> received_;
  std::vector<std::uint8_t> outgoing_;
  std::size_t sent_ = 0;  // of outgoing_
  std::chrono::steady_clock::time_point last_progress_;
  std::thread thread_;
};

}  // namespace rv::test
