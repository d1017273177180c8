// The serial (COM) transport to the programmer.
//
// "COMn" is opened through an opener (the system's serial port by default,
// see platform::ComPortDevice; a simulator's or a test's line otherwise).
// An opener only opens: the line keeps its settings and its input until
// ComOpen sets it up for the link (raw, at the fastest rate; ComSetRate moves
// it to another rate of BaudTable), and the probe opens and closes ports
// without changing or flushing anything, so a port that is another
// program's keeps its settings and its input. Closing puts back the settings
// as found. A receive pass is one read of at most the COM pass time; a link
// that fails (hang-up, pulled adapter) ends the receive at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/byte_link.h"
#include "programmer/link/link_state.h"

namespace zolvek {

// A serial line whose rate can change while it is open.
class SerialLine : public platform::ByteLink {
public:
  virtual bool SetBaud(uint32_t baud) = 0;
  // Sets the line up for the link; false when the device refuses. Lines
  // with no settings of their own (a simulator's) need nothing.
  virtual bool Configure() { return true; }
};

// Opens "COMn" for exclusive use as it is, changing nothing; null when it
// cannot be opened (missing, in use).
using SerialOpener = std::function<std::unique_ptr<SerialLine>(int n)>;
std::unique_ptr<SerialLine> OpenSystemSerial(int n);

// The rate of each BaudIndex.
inline constexpr std::size_t BaudCount = 5;
inline constexpr std::array<uint32_t, BaudCount> BaudTable{115200, 57600, 38400, 19200, 9600};

class ComTransport {
public:
  explicit ComTransport(LinkState& state, SerialOpener opener = OpenSystemSerial);
  ~ComTransport();
  ComTransport(const ComTransport&) = delete;
  ComTransport& operator=(const ComTransport&) = delete;

  // 1 opened and set up / 0 failed or already open (the open port is left as
  // it is).
  int ComOpen(int n);
  void ComClose();
  // 0 done / 1 port not open.
  int ComPurge();
  // The receive side only; 0 done / 1 port not open. What we wrote is left
  // to go out: a device that has not taken it yet (a pty's far end, an
  // adapter that reports its output drained early) would lose it.
  int ComPurgeInput();
  // 1 when the port is open, 0 when not; an index outside BaudTable keeps the rate.
  int ComSetRate(int index);
  // ComPresent[n - 1] := whether COMn opens, for n = 1 .. ComPortCount;
  // each port is opened and closed, nothing more.
  void ComProbe();
  int ComSend(uint8_t byte);
  uint16_t ComReceive(uint32_t waitCount);
  // The byte the line holds now (0x100 | byte), or 0 without waiting.
  uint16_t ComTakeWaiting();
  int ComCommand(uint8_t code);

  bool IsOpen() const { return line_ != nullptr; }
  // Reads and drops bytes until none has come for quietMs (at most limitMs in
  // all), then purges; false when the line never went quiet or failed.
  bool DrainQuiet(uint32_t quietMs, uint32_t limitMs);

private:
  LinkState& state_;
  SerialOpener opener_;
  std::unique_ptr<SerialLine> line_;  // ComHandle: null while closed
};

}  // namespace zolvek
