// Carrier changes of a tty as events. A serial driver reports them to no poll(): a small
// thread waits for them in the kernel (TIOCMIWAIT on carrier detect) and makes an eventfd
// readable at each one, so that a wait on the line can sleep until the carrier changes
// instead of looking at it every few hundred milliseconds.
//
// A driver that does not know TIOCMIWAIT makes the thread stop at once and failed() true;
// the line then looks at the carrier periodically as before. The thread is stopped by a
// signal (SIGURG, whose handler does nothing: it only interrupts the wait), sent until the
// thread has gone.
#pragma once

#include <atomic>
#include <thread>

namespace rv {

class CarrierWatch {
 public:
  CarrierWatch() = default;
  ~CarrierWatch() { stop(); }
  CarrierWatch(const CarrierWatch&) = delete;
  CarrierWatch& operator=(const CarrierWatch&) = delete;

  // Starts watching the tty `tty_fd` (which must stay open until stop()). False when no
  // thread or eventfd could be had: nothing is watched then.
  bool start(int tty_fd);
  void stop();

  // Readable after a carrier change, until drain(); -1 when not watching.
  int event_fd() const { return running() ? event_fd_ : -1; }
  void drain();
  // Watching now: started, and the driver takes TIOCMIWAIT.
  bool running() const { return thread_.joinable() && !failed_.load(); }
  bool failed() const { return failed_.load(); }

 private:
  void watch(int tty_fd);

  int event_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false}, failed_{false}, gone_{false};
};

}  // namespace rv
