// The USB transport over the D2XX entry points.
//
// Every status and every count the library gives is checked: a call that
// fails (the cable pulled, the device gone) fails the primitive at once, and
// a read or write that moved fewer bytes than asked is a failure, never a
// short success. With no device open (UsbOpen) every primitive fails without
// calling the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "programmer/link/d2xx.h"
#include "programmer/link/link_state.h"
#include "programmer/link/poll_wait.h"

namespace zolvek {

class UsbTransport {
public:
  static constexpr std::size_t kBlockSize = 256;  // the longest block the programmer takes at once
  static constexpr uint32_t kDeviceTimeoutMs = 5000;

  explicit UsbTransport(LinkState& state) : state_(state) {}

  void SetApi(const D2xxApi* api) { api_ = api; }
  const D2xxApi* Api() const { return api_; }
  bool IsOpen() const { return api_ && state_.UsbOpen; }

  // The sends wait at most usbSendMs for the transmit queue to empty, and
  // workMs more where the programmer may still be at work on what it took
  // (a stream's blocks): the queue empties only as it takes bytes.
  int UsbSend(uint8_t byte, uint32_t workMs = 0);
  uint16_t UsbReceive(uint32_t waitCount);
  // The byte the receive queue holds now (0x100 | byte), or 0 without waiting.
  uint16_t UsbTakeWaiting();
  // Whether the transmit queue still holds bytes (false also when the
  // library fails).
  bool UsbSending();
  // 0 done / 1 failed (time-out, library failure, short transfer). A block
  // read waits at most usbBlockMs, and workMs more where the programmer
  // works on the chip to produce it (a read stream).
  int UsbWriteBlock(const uint8_t* buffer, std::size_t n, uint32_t workMs = 0);
  int UsbReadBlock(uint8_t* buffer, std::size_t n, uint32_t workMs = 0);
  int UsbCommand(uint8_t code);
  // Resets the device, purges both directions and sets its time-outs; false
  // when any call failed.
  bool UsbReset();
  // FT_Close of the open device, once; nothing when none is open.
  void UsbClose();

  // Drops what the device still sends until it has sent nothing for quietMs
  // (at most limitMs in all), then purges; false when it never went quiet.
  bool DrainQuiet(uint32_t quietMs, uint32_t limitMs);

private:
  bool WaitTxEmpty(uint32_t ms);
  // Polls the receive queue: Done with rx its count once a byte is there,
  // Fail when the library fails, Wait when ms passed first.
  Poll WaitQueued(uint32_t ms, FtCount& rx, uint32_t spinUs = kPollSpinUs);

  LinkState& state_;
  const D2xxApi* api_ = nullptr;
};

}  // namespace zolvek
