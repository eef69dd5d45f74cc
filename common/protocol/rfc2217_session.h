// The client side of RFC 2217 (telnet COM-port control) as pure state over bytes: what
// the server sent goes in through receive(), data for the door comes out of input(), and
// everything to send to the server is queued in output(). The socket is the line's job.
//
// Opening: WILL BINARY, DO BINARY, WILL COM-PORT-OPTION. Once the server agrees to COM-port
// control (DO, or its own WILL, which some servers send instead) the session asks for the
// current speed (SET-BAUDRATE 0: the port keeps the speed the server has), sets 8N1 and
// hardware flow control, turns off line-state reports and asks for reports of carrier
// detect (modem-state mask CD and its change bit), then asks for the modem state once.
// Carrier is whatever the latest NOTIFY-MODEMSTATE said; unknown until the first one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/protocol/byte_ring.h"
#include "common/protocol/telnet_codec.h"

namespace rv {

namespace rfc2217 {
// Client command codes; the server answers with the same code plus 100.
inline constexpr std::uint8_t kSetBaudrate = 1, kSetDatasize = 2, kSetParity = 3, kSetStopsize = 4,
                              kSetControl = 5, kNotifyLinestate = 6, kNotifyModemstate = 7,
                              kFlowSuspend = 8, kFlowResume = 9, kSetLinestateMask = 10,
                              kSetModemstateMask = 11, kPurgeData = 12;
inline constexpr std::uint8_t kServer = 100;
inline constexpr std::uint8_t kParityNone = 1, kStopOne = 1, kControlHardwareFlow = 3, kDtrOn = 8,
                              kDtrOff = 9, kRtsOn = 11, kRtsOff = 12;
inline constexpr std::uint8_t kPurgeReceive = 1;
inline constexpr std::uint8_t kModemCd = 0x80, kModemCdChanged = 0x08;
}  // namespace rfc2217

class Rfc2217Session {
 public:
  static constexpr std::size_t kInputCapacity = 4096;
  static constexpr std::size_t kOutputCapacity = 4096;
  // Queued bytes of one COM-port command with a one-byte value (IAC SB 44 command value
  // IAC SE), and of the two that switch DTR and RTS.
  static constexpr std::size_t kCommandSize = 7;
  static constexpr std::size_t kModemControlSize = 2 * kCommandSize;
  // The settings queued once the server agrees to COM-port control: SET-BAUDRATE 0 (10
  // bytes), six one-value commands, and the modem-state question (6 bytes).
  static constexpr std::size_t kSettingsSize = 10 + 6 * kCommandSize + 6;
  using Input = ByteRing<kInputCapacity>;
  using Output = ByteRing<kOutputCapacity>;

  Rfc2217Session();

  // Queues the opening requests.
  void begin();
  // Bytes from the server. Replies are queued in output(); data goes to input(). A reply or
  // data byte that finds no room is dropped, so callers give no more than receive_room().
  void receive(const std::uint8_t* bytes, std::size_t n);
  // How many bytes receive() takes now with room for all they cause: one data byte each in
  // input(), and in output() a reply no longer than what it answers, plus the reply to a
  // negotiation whose first bytes came in an earlier call, plus (until they have gone out)
  // the settings queued when the server agrees to COM-port control. Zero until the queue
  // drains: the caller then stops reading, and nothing is ever dropped.
  std::size_t receive_room() const;

  // One data byte for the modem; false when output() has no room for it.
  bool send_data(std::uint8_t byte);
  // DTR and RTS on or off: both commands queued, DTR first, or (false) neither when output()
  // has less than kModemControlSize of room.
  bool set_modem_control(bool dtr, bool rts);
  // Drops buffered input and asks the server to purge its receive buffer. Data that
  // arrives before the server confirms was received before the purge and is dropped too.
  bool purge_input();
  // Drops the data bytes still queued for the server, keeping every telnet and COM-port
  // command among them in order (a carrier lost: the text would reach a modem in command
  // mode).
  void drop_queued_data();
  // Gives up waiting for purge confirmations (a server that never confirms).
  void stop_purge_wait() { purge_acks_due_ = 0; }
  bool purge_waiting() const { return purge_acks_due_ > 0; }

  bool com_port_ready() const { return settings_sent_; }
  // The server answered DONT COM-PORT-OPTION and does not offer it either.
  bool com_port_refused() const { return refused_; }
  std::optional<bool> carrier() const { return carrier_; }
  // The server asked us to stop sending data for now (FLOWCONTROL-SUSPEND).
  bool suspended() const { return suspended_; }
  std::optional<std::uint32_t> baud_rate() const { return baud_; }
  bool binary_send() const;
  bool binary_receive() const;

  Input& input() { return input_; }
  Output& output() { return output_; }

 private:
  bool queue(const telnet::Bytes& bytes, bool data = false);
  bool queue_command(std::uint8_t command, std::uint8_t value);
  void on_negotiation(std::uint8_t cmd, std::uint8_t option);
  void on_subnegotiation(const std::uint8_t* p, std::size_t n);
  void send_settings();

  telnet::Decoder decoder_;
  telnet::Negotiator negotiator_;
  Input input_;
  Output output_;
  // Whether each byte queued was data, by its place in the stream of everything queued:
  // the queue always holds the output_.size() bytes queued last, whatever took the others.
  std::array<bool, kOutputCapacity> queued_data_{};
  std::uint64_t queued_ = 0;
  bool settings_sent_ = false;
  bool refused_ = false;
  bool suspended_ = false;
  int purge_acks_due_ = 0;
  std::optional<bool> carrier_;
  std::optional<std::uint32_t> baud_;
};

}  // namespace rv
