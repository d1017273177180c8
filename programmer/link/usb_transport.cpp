/*
 * Gives the USB primitives over the D2XX entry points, all through the handle and timings in the
 * shared LinkState. A byte send is a one-byte block write, and every write first waits for the
 * transmit queue to empty. Receives poll the receive queue in passes of usbPassMs, and a block
 * read waits until the whole block is queued. UsbCommand frames a command as "AT", then the 'O'
 * answer, then the code. DrainQuiet drops input until the line goes quiet.
 */
#include "programmer/link/usb_transport.h"

#include <algorithm>
#include <vector>

#include "programmer/link/poll_wait.h"

namespace zolvek {

bool UsbTransport::WaitTxEmpty(uint32_t ms) {
  // True only when the poll ends Done, with the transmit count at 0. A failed status call, the
  // bound spent or GoOnWaiting saying stop all give false.
  return PollInPasses(ms, state_.Timings.usbPassMs, [this] { return GoOnWaiting(state_); }, [&] {
           FtCount rx, tx, events;
           if (api_->FT_GetStatus(state_.UsbHandle, rx.get(), tx.get(), events.get()) != FT_OK) return Poll::Fail;
           return tx.value() == 0 ? Poll::Done : Poll::Wait;
         }) == Poll::Done;
}

Poll UsbTransport::WaitQueued(uint32_t ms, FtCount& rx, uint32_t spinUs) {
  return PollFor(
      ms,
      [&] {
        if (api_->FT_GetQueueStatus(state_.UsbHandle, rx.get()) != FT_OK) return Poll::Fail;
        return rx.value() > 0 ? Poll::Done : Poll::Wait;
      },
      spinUs);
}

int UsbTransport::UsbSend(uint8_t byte, uint32_t workMs) { return UsbWriteBlock(&byte, 1, workMs) == 0 ? 1 : 0; }

uint16_t UsbTransport::UsbReceive(uint32_t waitCount) {
  if (!IsOpen()) return 0;
  // The 64-bit counter runs waitCount + 1 passes even for the largest uint32_t, which a 32-bit
  // counter would loop on forever.
  for (uint64_t pass = 0; pass <= waitCount; ++pass) {
    FtCount rx;
    const Poll queued = WaitQueued(state_.Timings.usbPassMs, rx, pass == 0 ? kPollSpinUs : 0);
    if (queued == Poll::Fail) return 0;
    if (queued == Poll::Done) {
      uint8_t byte = 0;
      FtCount got;
      // Takes one byte even when more are queued; the rest stay for the next receive. The 0x100
      // flag tells a received 0 apart from none.
      if (api_->FT_Read(state_.UsbHandle, &byte, 1, got.get()) != FT_OK || got.value() != 1) return 0;
      return static_cast<uint16_t>(0x100 | byte);
    }
    // The user's end is checked only after a pass found nothing.
    if (!GoOnWaiting(state_)) break;
  }
  return 0;
}

uint16_t UsbTransport::UsbTakeWaiting() {
  if (!IsOpen()) return 0;
  FtCount rx;
  if (api_->FT_GetQueueStatus(state_.UsbHandle, rx.get()) != FT_OK || rx.value() == 0) return 0;
  uint8_t byte = 0;
  FtCount got;
  if (api_->FT_Read(state_.UsbHandle, &byte, 1, got.get()) != FT_OK || got.value() != 1) return 0;
  return static_cast<uint16_t>(0x100 | byte);
}

bool UsbTransport::UsbSending() {
  if (!IsOpen()) return false;
  FtCount rx, tx, events;
  return api_->FT_GetStatus(state_.UsbHandle, rx.get(), tx.get(), events.get()) == FT_OK && tx.value() > 0;
}

int UsbTransport::UsbWriteBlock(const uint8_t* buffer, std::size_t n, uint32_t workMs) {
  if (!IsOpen()) return 1;
  if (n == 0) return 0;
  // Nothing is written when the earlier bytes do not leave within usbSendMs plus workMs.
  if (!WaitTxEmpty(SumMs(state_.Timings.usbSendMs, workMs))) return 1;
  FtCount written;
  const FT_STATUS s =
      api_->FT_Write(state_.UsbHandle, const_cast<uint8_t*>(buffer), static_cast<FT_DWORD>(n), written.get());
  return s == FT_OK && written.value() == n ? 0 : 1;
}

int UsbTransport::UsbReadBlock(uint8_t* buffer, std::size_t n, uint32_t workMs) {
  if (!IsOpen()) return 1;
  if (n == 0) return 0;
  const LinkTimings& t = state_.Timings;
  const uint32_t boundMs = SumMs(t.usbBlockMs, workMs);
  // Waiting until all n bytes are queued lets one FT_Read take the whole block, so a partial block
  // is never read.
  const Poll queued = PollInPasses(boundMs, t.usbPassMs, [this] { return GoOnWaiting(state_); }, [&] {
    FtCount rx, tx, events;
    if (api_->FT_GetStatus(state_.UsbHandle, rx.get(), tx.get(), events.get()) != FT_OK) return Poll::Fail;
    return rx.value() >= n ? Poll::Done : Poll::Wait;
  });
  if (queued != Poll::Done) return 1;
  FtCount got;
  const FT_STATUS s = api_->FT_Read(state_.UsbHandle, buffer, static_cast<FT_DWORD>(n), got.get());
  return s == FT_OK && got.value() == n ? 0 : 1;
}

int UsbTransport::UsbCommand(uint8_t code) {
  // A failure to send either prompt letter counts as no prompt.
  if (!UsbSend('A') || !UsbSend('T')) return kStatusNoPrompt;
  const LinkTimings& t = state_.Timings;
  if (UsbReceive(WaitCountCovering(t.promptMs, t.usbPassMs)) != (0x100 | 'O')) return kStatusNoPrompt;
  return UsbSend(code) ? kStatusOk : kStatusNotSent;
}

bool UsbTransport::UsbReset() {
  if (!IsOpen()) return false;
  bool ok = api_->FT_ResetDevice(state_.UsbHandle) == FT_OK;
  // The call comes before "&& ok", so each step runs even after an earlier one failed.
  ok = api_->FT_Purge(state_.UsbHandle, FT_PURGE_RX_TX) == FT_OK && ok;
  ok = api_->FT_SetTimeouts(state_.UsbHandle, kDeviceTimeoutMs, kDeviceTimeoutMs) == FT_OK && ok;
  return ok;
}

void UsbTransport::UsbClose() {
  if (IsOpen()) api_->FT_Close(state_.UsbHandle);
  // The state is cleared even when nothing was open.
  state_.UsbOpen = false;
  state_.UsbHandle = nullptr;
}

bool UsbTransport::DrainQuiet(uint32_t quietMs, uint32_t limitMs) {
  if (!IsOpen()) return false;
  // With no quiet time and an empty queue, this returns at once without purging.
  if (quietMs == 0) {
    FtCount rx;
    if (api_->FT_GetQueueStatus(state_.UsbHandle, rx.get()) == FT_OK && rx.value() == 0) return true;
  }
  const bool quiet = DrainUntilQuiet(limitMs, [&] {
    FtCount rx;
    const Poll queued = WaitQueued(quietMs, rx);
    if (queued != Poll::Done) return queued;
    // At most 0x10000 bytes are dropped per round; the rest are taken in later rounds.
    std::vector<uint8_t> drop(std::min<uint32_t>(rx.value(), 0x10000));
    FtCount got;
    if (api_->FT_Read(state_.UsbHandle, drop.data(), static_cast<FT_DWORD>(drop.size()), got.get()) != FT_OK)
      return Poll::Fail;
    return Poll::Done;
  });
  // Input only: bytes we wrote may still be on their way out.
  api_->FT_Purge(state_.UsbHandle, FT_PURGE_RX);
  return quiet;
}

}  // namespace zolvek
