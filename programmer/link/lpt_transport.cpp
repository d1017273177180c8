/*
 * Drives the programmer over the parallel port pin by pin, every register addressed from LptBase.
 * LptScanPorts surveys the ports and closes the driver again, while LptOpenLink opens it, selects
 * LptNumber and runs LptInit before any exchange. LptSend, LptReceive and LptCommand then move
 * bytes, and LptCloseLink leaves the port idle. Every read turns the data lines to input and turns
 * them back to output before it returns. Long waits run in passes of lptPassMs with GoOnWaiting
 * between them, so the user can end them.
 */
#include "programmer/link/lpt_transport.h"

#include <algorithm>

#include "platform/clock.h"
#include "programmer/link/poll_wait.h"

namespace zolvek {

namespace {
constexpr int kStrobe = 1;
constexpr int kAutoFeed = 14;
constexpr int kSelect = 13;
constexpr int kError = 15;
}  // namespace

bool LptTransport::PinHighWithin(int pin, uint32_t ms, uint32_t spinUs) {
  return PollFor(ms, [&] { return port_->GetPin(pin) ? Poll::Done : Poll::Wait; }, spinUs) == Poll::Done;
}

void LptTransport::LptInit() {
  if (!IsOpen()) return;
  const uint8_t ecr = port_->ReadPort(Address(kEcrOffset));
  // Keeps the low five ECR bits and sets the mode field (bits 7 to 5) to 001, the bidirectional
  // byte mode, so the data lines can later be read.
  port_->WritePort(Address(kEcrOffset), static_cast<uint8_t>((ecr & 0x1F) | 0x20));
  port_->WritePort(Address(kDataOffset), 0xFF);
  port_->SetPin(kStrobe, true);
  port_->SetPin(kAutoFeed, false);
  // The low-then-high pulse leaves pin 14 high, the idle level that TakeByte's low pulse starts
  // from.
  port_->SetPin(kAutoFeed, true);
}

int LptTransport::LptSend(uint8_t byte, uint32_t workMs) {
  if (!IsOpen()) return 0;
  const LinkTimings& t = state_.Timings;
  const auto ready = [&] { return port_->GetPin(kError) ? Poll::Done : Poll::Wait; };
  const uint32_t boundMs = SumMs(t.lptSendMs, workMs);
  // The bound is lptSendMs plus the stream's work, for example 1000 + 25600 = 26600 ms in passes
  // of 10 ms. If ready never shows, or the user ends the wait, the byte is never written and the
  // send returns 0.
  if (PollInPasses(boundMs, t.lptPassMs, [this] { return GoOnWaiting(state_); }, ready) != Poll::Done) return 0;
  port_->WritePort(Address(kDataOffset), byte);
  port_->SetPin(kStrobe, false);
  // Pin 1 pulsed low and back high hands the byte on the data lines to the programmer.
  port_->SetPin(kStrobe, true);
  return 1;
}

uint8_t LptTransport::TakeByte() {
  port_->SetPin(kAutoFeed, false);
  const uint8_t byte = port_->ReadPort(Address(kDataOffset));
  port_->SetPin(kAutoFeed, true);
  return byte;
}

uint16_t LptTransport::LptReceive(uint32_t waitCount) {
  if (!IsOpen()) return 0;
  port_->WritePort(Address(kControlOffset), kControlInput);
  // There are waitCount + 1 passes. The prompt's 500 ms at 10 ms a pass gives a count of 49, which
  // is 50 passes.
  for (uint64_t pass = 0; pass <= waitCount; ++pass) {
    // Only the first pass spins; later ones sleep between probes, since a byte that late comes
    // from slow work.
    if (PinHighWithin(kSelect, state_.Timings.lptPassMs, pass == 0 ? kPollSpinUs : 0)) {
      const uint8_t byte = TakeByte();
      port_->WritePort(Address(kControlOffset), kControlOutput);
      // Setting 0x100 tells a received 0x00 apart from the 0 that means nothing came.
      return static_cast<uint16_t>(0x100 | byte);
    }
    if (!GoOnWaiting(state_)) break;
  }
  port_->WritePort(Address(kControlOffset), kControlOutput);
  return 0;
}

bool LptTransport::LptReady() const { return IsOpen() && port_->GetPin(kError); }

uint16_t LptTransport::LptTakeWaiting() {
  if (!IsOpen() || !port_->GetPin(kSelect)) return 0;
  port_->WritePort(Address(kControlOffset), kControlInput);
  const uint8_t byte = TakeByte();
  port_->WritePort(Address(kControlOffset), kControlOutput);
  return static_cast<uint16_t>(0x100 | byte);
}

int LptTransport::LptCommand(uint8_t code) {
  if (!LptSend('A') || !LptSend('T')) return kStatusNoPrompt;
  const LinkTimings& t = state_.Timings;
  if (LptReceive(WaitCountCovering(t.promptMs, t.lptPassMs)) != (0x100 | 'O')) return kStatusNoPrompt;
  return LptSend(code) ? kStatusOk : kStatusNotSent;
}

bool LptTransport::LptScanPorts() {
  if (!port_) return false;
  if (!port_->IsOpen()) {
    platform::CurrentClock().Sleep(500);
    port_->Open();
  }
  if (!port_->IsOpen()) return false;
  state_.LptCount = port_->LptCount();
  // An LptNumber outside 1 to LptCount is replaced by the layer's current port.
  if (state_.LptNumber > state_.LptCount || state_.LptNumber < 1) state_.LptNumber = port_->CurrentLpt();
  const int listed = std::min<int>(state_.LptCount, static_cast<int>(state_.LptBaseTable.size()));
  for (int n = 1; n <= listed; ++n) {
    port_->SelectLpt(static_cast<uint16_t>(n));
    state_.LptBaseTable[n - 1] = port_->LptBaseAddress();
  }
  port_->SelectLpt(static_cast<uint16_t>(state_.LptNumber));
  state_.LptBase = port_->LptBaseAddress();
  if (state_.LptNumber >= 1 && state_.LptNumber <= static_cast<int>(state_.LptBaseTable.size()))
    state_.LptBaseTable[state_.LptNumber - 1] = state_.LptBase;
  port_->Close();
  return true;
}

bool LptTransport::LptOpenLink() {
  if (!port_) return false;
  if (!port_->IsOpen()) port_->Open();
  if (!port_->IsOpen()) return false;
  port_->SetUp(0);
  port_->SelectLpt(static_cast<uint16_t>(state_.LptNumber));
  state_.LptBase = port_->LptBaseAddress();
  LptInit();
  return true;
}

void LptTransport::LptCloseLink() {
  if (!IsOpen()) return;
  port_->WritePort(Address(kDataOffset), 0);
  port_->SetPin(kStrobe, false);
  port_->SetPin(kAutoFeed, false);
  port_->Close();
}

uint16_t LptTransport::TableBase() const {
  if (state_.LptNumber < 1 || state_.LptNumber > static_cast<int>(state_.LptBaseTable.size())) return 0;
  return state_.LptBaseTable[state_.LptNumber - 1];
}

bool LptTransport::DrainQuiet(uint32_t quietMs, uint32_t limitMs) {
  if (!IsOpen()) return false;
  // With quietMs 0 and pin 13 low, the drain returns at once and leaves the data lines as output.
  if (quietMs == 0 && !port_->GetPin(kSelect)) return true;  // nothing offered: leave the port alone
  port_->WritePort(Address(kControlOffset), kControlInput);
  const bool quiet = DrainUntilQuiet(limitMs, [&] {
    // A byte taken means the line is not yet quiet, so DrainUntilQuiet calls again until a whole
    // quietMs passes without one or limitMs is spent.
    if (!PinHighWithin(kSelect, quietMs)) return Poll::Wait;
    TakeByte();
    return Poll::Done;
  });
  port_->WritePort(Address(kControlOffset), kControlOutput);
  return quiet;
}

}  // namespace zolvek
