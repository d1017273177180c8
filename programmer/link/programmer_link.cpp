#include "programmer/link/programmer_link.h"

#include <algorithm>

#include "platform/clock.h"
#include "programmer/link/poll_wait.h"

namespace zolvek {

ProgrammerLink::ProgrammerLink(LinkState& state, SerialOpener opener)
    : state_(state), com_(state, std::move(opener)), lpt_(state), usb_(state) {}

namespace {

uint32_t PassMsOf(const LinkState& state) {
  const LinkTimings& t = state.Timings;
  return state.LinkKind == kLinkUsb ? t.usbPassMs : state.LinkKind == kLinkLpt ? t.lptPassMs : t.comPassMs;
}

// Milliseconds from now to tick `due`, 0 once it has passed.
uint32_t MsUntil(uint32_t due) {
  const uint32_t now = platform::CurrentClock().Tick();
  return static_cast<int32_t>(due - now) > 0 ? due - now : 0;
}

// The user's end held off a scope: the prompt framing, the abort byte.
class HeldFromUser {
public:
  explicit HeldFromUser(LinkState& state) : state_(state) { ++state_.UserEndHeld; }
  ~HeldFromUser() { --state_.UserEndHeld; }
  HeldFromUser(const HeldFromUser&) = delete;
  HeldFromUser& operator=(const HeldFromUser&) = delete;

private:
  LinkState& state_;
};

}  // namespace

uint32_t ProgrammerLink::SendBoundMs(uint32_t workMs) const {
  const LinkTimings& t = state_.Timings;
  if (state_.LinkKind == kLinkUsb) return SumMs(t.usbSendMs, workMs);
  return state_.LinkKind == kLinkLpt ? SumMs(t.lptSendMs, workMs) : 0;
}

uint32_t ProgrammerLink::BusyBoundMs(uint32_t workMs, uint32_t usPerByte) const {
  // On USB the programmer then still works through what it may hold: the
  // transmit queue and its USB chip (usbHeldBytes), at the pace of the
  // operation; the send's own work is part of that.
  const LinkTimings& t = state_.Timings;
  if (state_.LinkKind != kLinkUsb) return SendBoundMs(workMs);
  return SumMs(SendBoundMs(0), t.WorkMs(t.usbHeldBytes, PaceOr(usPerByte)));
}

uint32_t ProgrammerLink::WaitMs(uint32_t waitCount) const {
  const uint64_t ms = (static_cast<uint64_t>(waitCount) + 1) * PassMsOf(state_);
  return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

uint32_t ProgrammerLink::BlockWaitMs(uint32_t workMs) const {
  return WaitMs(WaitCovering(SumMs(state_.Timings.usbBlockMs, workMs)));
}

uint32_t ProgrammerLink::WaitCovering(uint64_t ms, uint32_t atLeast) const {
  return std::max(atLeast, WaitCountCovering(ms, PassMsOf(state_)));
}

void ProgrammerLink::Spoil(uint32_t replyMs) {
  const LinkTimings& t = state_.Timings;
  const uint32_t quiet = std::min(std::max(replyMs, t.quietMs), std::max(t.quietMaxMs, t.quietMs));
  quietMs_ = std::max(quietMs_, quiet);
}

void ProgrammerLink::Owe(uint32_t began, uint32_t waitMs, uint32_t bytes, const AfterReply& then, bool busy) {
  // Ticks compare as signed differences: no bound beyond 24 days.
  constexpr uint32_t kLongest = 0x7FFFFFFF;
  const uint64_t due = uint64_t{waitMs} + then.moreMs;
  owed_ = Owed{};
  owed_.active = true;
  owed_.bytes = bytes + then.moreBytes;
  owed_.dueTick = began + static_cast<uint32_t>(std::min<uint64_t>(due, kLongest));
  owed_.aborts = then.aborts;
  owed_.status = then.status;
  owed_.statusMs = then.statusMs;
  owed_.statuses = then.statuses;
  owed_.busy = busy;
  settling_ = false;
  lastInputTick_ = platform::CurrentClock().Tick();
  ++userEnds_;
  state_.LinkStatus = kStatusAborted;
  Spoil(std::max(waitMs, state_.Timings.quietMaxMs));
}

void ProgrammerLink::Refuse() {
  ++userEnds_;
  state_.LinkStatus = kStatusAborted;
}

bool ProgrammerLink::EndAsked() const { return state_.EndAsked && state_.EndAsked(); }

bool ProgrammerLink::UserEndStands() {
  if (userEnd_ && !EndAsked()) userEnd_ = false;
  return userEnd_;
}

bool ProgrammerLink::Refused() {
  if (!owed_.active && !UserEndStands()) return false;
  Refuse();
  return true;
}

int ProgrammerLink::SendByte(uint8_t byte, uint32_t workMs, uint32_t usPerByte) {
  if (Refused()) return 0;
  const uint32_t began = platform::CurrentClock().Tick();
  state_.WaitEndedByUser = false;
  int sent = 0;
  switch (state_.LinkKind) {
    case kLinkUsb: sent = usb_.UsbSend(byte, workMs); break;
    case kLinkLpt: sent = lpt_.LptSend(byte, workMs); break;
    default: sent = com_.ComSend(byte); break;
  }
  if (!sent) {
    if (state_.WaitEndedByUser)
      Owe(began, BusyBoundMs(workMs, usPerByte), 0, {}, true);
    else
      MarkSpoiled();
  }
  return sent;
}

uint16_t ProgrammerLink::ReceiveByte(uint32_t waitCount, const AfterReply& then) {
  if (Refused()) return 0;
  const uint32_t began = platform::CurrentClock().Tick();
  state_.WaitEndedByUser = false;
  uint16_t r = 0;
  switch (state_.LinkKind) {
    case kLinkUsb: r = usb_.UsbReceive(waitCount); break;
    case kLinkLpt: r = lpt_.LptReceive(waitCount); break;
    default: r = com_.ComReceive(waitCount); break;
  }
  if (r == 0) {
    if (state_.WaitEndedByUser)
      Owe(began, WaitMs(waitCount), 1, then);
    else
      Spoil(WaitMs(waitCount));
  }
  return r;
}

uint16_t ProgrammerLink::TakeWithin(uint32_t ms, bool wait) {
  if (!wait) {
    switch (state_.LinkKind) {
      case kLinkUsb: return usb_.UsbTakeWaiting();
      case kLinkLpt: return lpt_.LptTakeWaiting();
      default: return com_.ComTakeWaiting();
    }
  }
  const uint32_t count = WaitCountCovering(ms, PassMsOf(state_));
  switch (state_.LinkKind) {
    case kLinkUsb: return usb_.UsbReceive(count);
    case kLinkLpt: return lpt_.LptReceive(count);
    default: return com_.ComReceive(count);
  }
}

namespace {

// Tells the front end, for the length of a settle that waits, why.
class SettleNotice {
public:
  explicit SettleNotice(LinkState& state) : show_(state.SettleWaits.Top()) {
    if (show_) show_(true);
  }
  ~SettleNotice() {
    if (show_) show_(false);
  }
  SettleNotice(const SettleNotice&) = delete;
  SettleNotice& operator=(const SettleNotice&) = delete;

private:
  WaitLines::Show show_;  // the line that said it, told when it ends
};

}  // namespace

bool ProgrammerLink::SettleBusy(bool wait, int& status) {
  // Ready again (LPT shows it), or the bound spent. On USB the transmit
  // queue shows only what the driver still holds: the USB chip's buffer and
  // the page the programmer took are not seen, so its emptying does not
  // show the programmer done, and the bound stands.
  auto done = [&] {
    if (state_.LinkKind == kLinkLpt && lpt_.LptReady()) return true;
    if (state_.LinkKind == kLinkUsb) usb_.UsbSending();  // the USB chip hands on what we sent meanwhile
    return MsUntil(owed_.dueTick) == 0;
  };
  if (done()) return true;
  if (!wait) {
    status = kStillOwed;
    return false;
  }
  state_.WaitEndedByUser = false;
  PollInPasses(MsUntil(owed_.dueTick), PassMsOf(state_), [this] { return GoOnWaiting(state_); },
               [&] { return done() ? Poll::Done : Poll::Wait; });
  if (state_.WaitEndedByUser) {
    Refuse();
    status = kStatusAborted;
    return false;
  }
  return true;
}

int ProgrammerLink::SendAbortByte(bool wait) {
  const HeldFromUser held(state_);
  switch (state_.LinkKind) {
    case kLinkUsb: return usb_.UsbSend(1);
    case kLinkLpt: return !wait && !lpt_.LptReady() ? 0 : lpt_.LptSend(1);
    default: return com_.ComSend(1);
  }
}

int ProgrammerLink::Settle(bool wait) {
  while (owed_.active) {
    if (owed_.bytes > 0) {
      state_.WaitEndedByUser = false;
      if (TakeWithin(MsUntil(owed_.dueTick), wait) != 0) {
        --owed_.bytes;
        lastInputTick_ = platform::CurrentClock().Tick();
        continue;
      }
      if (state_.WaitEndedByUser) {
        Refuse();
        return kStatusAborted;
      }
      if (!wait && MsUntil(owed_.dueTick) > 0) return kStillOwed;
      break;  // the bound is spent: nothing more is waited for
    }
    if (owed_.aborts > 0) {
      // It waits for the PC's byte: the abort byte ends its operation. One
      // at work on what it holds takes it only once done, within the time
      // its final status is allowed (at least a send's bound).
      if (!owed_.abortTimed) {
        owed_.abortTimed = true;
        owed_.dueTick = platform::CurrentClock().Tick() + std::max(owed_.statusMs, SendBoundMs(0));
      }
      if (SendAbortByte(wait)) {
        --owed_.aborts;
        continue;
      }
      if (MsUntil(owed_.dueTick) == 0) break;  // never taken: it is gone
      if (!wait) return kStillOwed;
      Delay(static_cast<uint16_t>(std::min(MsUntil(owed_.dueTick), PassMsOf(state_))));
      state_.WaitEndedByUser = false;
      if (!GoOnWaiting(state_)) {
        Refuse();
        return kStatusAborted;
      }
      continue;
    }
    if (owed_.status) {
      owed_.status = false;
      owed_.bytes = std::max<uint32_t>(owed_.statuses, 1);
      owed_.dueTick = platform::CurrentClock().Tick() + owed_.statusMs;
      continue;
    }
    if (owed_.busy) {
      int status = kStatusOk;
      if (!SettleBusy(wait, status)) return status;
    }
    break;
  }
  owed_ = {};
  settling_ = true;
  return kStatusOk;
}

bool ProgrammerLink::TrySettle() {
  if (owed_.active && Settle(false) != kStatusOk) return false;
  if (!settling_) return true;
  // The quiet time since the last byte, without waiting for it.
  while (TakeWithin(0, false) != 0) lastInputTick_ = platform::CurrentClock().Tick();
  if (platform::ElapsedSince(lastInputTick_) < quietMs_) return false;
  quietMs_ = 0;
  Resynchronise();
  return true;
}

void ProgrammerLink::Resynchronise() {
  const LinkTimings& t = state_.Timings;
  const uint32_t quiet = quietMs_;
  switch (state_.LinkKind) {
    case kLinkUsb: usb_.DrainQuiet(quiet, t.quietLimitMs); break;
    case kLinkLpt: lpt_.DrainQuiet(quiet, t.quietLimitMs); break;
    default: com_.DrainQuiet(quiet, t.quietLimitMs); break;
  }
  quietMs_ = 0;
  settling_ = false;
}

int ProgrammerLink::SettleForCommand() {
  const SettleNotice notice(state_);
  int status = owed_.active ? Settle(true) : kStatusOk;
  if (status == kStatusOk) {
    Resynchronise();
    // A press during the quiet, where nothing pumps, is seen here.
    state_.WaitEndedByUser = false;
    if (!GoOnWaiting(state_)) status = kStatusAborted;
  }
  // ESC pressed while the command waited ends it, though the earlier work
  // ended within the press's grace: the user asked for nothing more.
  if (status == kStatusAborted || EndAsked()) {
    userEnd_ = true;
    Refuse();
    return kStatusAborted;
  }
  return status;
}

int ProgrammerLink::SendCommand(uint8_t code) {
  if (UserEndStands()) {
    Refuse();
    return kStatusAborted;
  }
  if (settling_ || owed_.active) {
    const int settled = SettleForCommand();
    if (settled != kStatusOk) return settled;
  } else {
    Resynchronise();
  }
  int status = kStatusOk;
  {
    const HeldFromUser held(state_);
    switch (state_.LinkKind) {
      case kLinkUsb: status = usb_.UsbCommand(code); break;
      case kLinkLpt: status = lpt_.LptCommand(code); break;
      default: status = com_.ComCommand(code); break;
    }
  }
  if (status != kStatusOk) Spoil(state_.Timings.promptMs);
  return status;
}

void ProgrammerLink::CloseAll() {
  com_.ComClose();
  lpt_.LptCloseLink();
  usb_.UsbClose();
  quietMs_ = 0;
  owed_ = {};
  settling_ = false;
  userEnd_ = false;
}

int ProgrammerLink::WriteBlock(const uint8_t* buffer, std::size_t n, uint32_t workMs, uint32_t usPerByte) {
  if (Refused()) return 1;
  const uint32_t began = platform::CurrentClock().Tick();
  state_.WaitEndedByUser = false;
  const int r = IsUsb() ? usb_.UsbWriteBlock(buffer, n, workMs) : 1;
  if (r) {
    if (state_.WaitEndedByUser)
      Owe(began, BusyBoundMs(workMs, usPerByte), 0, {}, true);
    else
      MarkSpoiled();
  }
  return r;
}

int ProgrammerLink::ReadBlock(uint8_t* buffer, std::size_t n, const AfterReply& then, uint32_t workMs) {
  if (Refused()) return 1;
  const uint32_t began = platform::CurrentClock().Tick();
  state_.WaitEndedByUser = false;
  const int r = IsUsb() ? usb_.UsbReadBlock(buffer, n, workMs) : 1;
  const uint32_t boundMs = BlockWaitMs(workMs);
  if (r) {
    if (state_.WaitEndedByUser)
      Owe(began, boundMs, static_cast<uint32_t>(n), then);
    else
      Spoil(boundMs);
  }
  return r;
}

void Delay(uint16_t ms) {
  platform::Clock& clock = platform::CurrentClock();
  const uint32_t start = clock.Tick();
  for (uint32_t elapsed = 0; elapsed < ms; elapsed = clock.Tick() - start) clock.Sleep(ms - elapsed);
}

}  // namespace zolvek
