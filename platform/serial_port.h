// A serial port on termios, as a ByteLink.
//
// Opened for exclusive use: a device that another program holds exclusively
// is refused, and while the port is open no one else gets the device. The
// terminal state as found is saved at open and put back at close (and by the
// destructor), so a port that was somebody's (a console, another program's
// line) is left as it was. Open puts the line in raw mode: 8 data bits, 1
// stop bit, no parity, CLOCAL and CREAD, no hardware or software flow
// control, no translation, echo or signals, so every byte value crosses both
// ways unchanged. OpenAsFound opens without changing anything, for a probe.
// Reads end on a total time-out (poll() on the monotonic clock); writes loop
// over short writes and give up when the device takes nothing for
// kWriteStallMs.
#pragma once

#include <memory>
#include <string>

#include "platform/byte_link.h"

namespace platform {

// The device behind "COMn": the environment variable COMn when it is set and
// not empty, otherwise /dev/ttyS(n-1). n must be at least 1.
std::string ComPortDevice(int n);

class SerialPort final : public ByteLink {
public:
  static constexpr uint32_t kDefaultBaud = 57600;
  static constexpr uint32_t kWriteStallMs = 1000;

  SerialPort();
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device for exclusive use and changes nothing else: its
  // settings stay, and input waiting in it stays for whoever reads it next.
  // False (with Error() saying why) when it is missing, not a terminal, or in
  // use. An open port is closed first.
  bool OpenAsFound(const std::string& device);
  // Puts the open port in raw mode at `baud`; false (Error() says why) when
  // the rate is not supported or the device refuses the settings.
  bool MakeRaw(uint32_t baud);
  // OpenAsFound, MakeRaw, and both directions flushed: bytes from before we
  // owned the line belong to nobody. False when any of them fails, the
  // device then closed as found.
  bool Open(const std::string& device, uint32_t baud = kDefaultBaud);
  bool IsOpen() const { return fd_ >= 0; }
  // Changes the line rate of the open port once what was written has left
  // at the old one; false (the port keeps its rate) when the rate is not
  // supported or the device refuses it.
  bool SetBaud(uint32_t baud);
  const std::string& Error() const { return error_; }

  bool Write(const uint8_t* data, std::size_t n, std::size_t& written) override;
  bool Read(uint8_t* data, std::size_t n, uint32_t timeoutMs, std::size_t& received) override;
  void PurgeRx() override;
  void PurgeTx() override;
  // Puts back the terminal state the device had when it was opened and
  // gives up the exclusive hold, so that others may open the device again.
  bool Close() override;

private:
  struct Saved;  // the terminal state as found

  bool Fail(const std::string& what);

  int fd_ = -1;
  bool exclusive_ = false;  // TIOCEXCL set by us, to be cleared at close
  bool changed_ = false;  // the terminal state differs from `saved_`
  std::unique_ptr<Saved> saved_;
  std::string error_;
};

}  // namespace platform
