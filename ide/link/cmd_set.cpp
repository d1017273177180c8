/*
 * Sends framed commands to the board over a COM port, judges their replies and keeps the line in
 * step between exchanges. Each request shape builds a frame, and most first call SaveHeader so
 * that CheckReply can compare the reply's Code byte. An exchange pattern then sends the frame
 * through SendWhole or SendInThree and reads the reply with ReadReply. The fields quietFrom_,
 * unsettled_, settleMs_ and confirm_ are shared by every exchange: a bad reply, a failed write or
 * an unexpected byte calls Unsettle, the next send then waits for silence in Settle, and the first
 * good reply after that is checked by Alone for stray bytes behind it. Board reads are two-phase:
 * a request, busy polling until the board is ready, then a fetch.
 */
#include "ide/link/cmd_set.h"

#include <algorithm>

#include "platform/clock.h"

namespace vx930 {

namespace {

constexpr std::size_t kShortReply = kIceFrameOverhead;  // [R0][R1][R2][Code][Chk]

// Hi and Lo split a 16-bit address high byte first, for example 0x1234 gives 0x12 and 0x34;
// request frames carry an address as Hi in p1 and Lo in p2.
uint8_t Hi(uint16_t a) { return static_cast<uint8_t>(a >> 8); }
uint8_t Lo(uint16_t a) { return static_cast<uint8_t>(a & 0xFF); }

// The wait used between retries and after a failed block send.
void Pause() { platform::CurrentClock().Sleep(CCmdSet::kPauseMs); }
uint32_t Now() { return platform::CurrentClock().Tick(); }

}  // namespace

// ---- frame core ------------------------------------------------------------

void CCmdSet::SaveHeader(std::span<const uint8_t, 4> header) {
  // Kept so that CheckReply can match byte 3 of a later reply against the Code of the frame that
  // was sent.
  std::copy(header.begin(), header.end(), LastHeader_.begin());
}

// The last byte received must equal FrameChecksum over every byte before it; a null reply or zero
// bytes never passes.
bool CCmdSet::CheckSum(const uint8_t* reply, std::size_t received) const {
  if (!reply || received == 0) return false;
  return FrameChecksum({reply, received - 1}) == reply[received - 1];
}

// A reply stands only when it is at least kShortReply bytes long, its checksum holds and its Code
// echoes the header saved by SaveHeader.
bool CCmdSet::CheckReply(const uint8_t* reply, std::size_t received) const {
  // Anything shorter than a header and a checksum has no Code to compare.
  return received >= kShortReply && CheckSum(reply, received) && reply[3] == LastHeader_[3];
}

// ---- keeping the line in step -------------------------------------------------

bool CCmdSet::ReadLine(uint8_t* buffer, std::size_t n, uint32_t timeoutMs, std::size_t& received) {
  // Taken before the read, so that an empty read counts the silence from the moment it began.
  const uint32_t start = Now();
  uint32_t got = 0;
  const bool ok = port_->ReadPort(buffer, static_cast<uint32_t>(n), got, timeoutMs);
  received = got;
  if (!ok) {
    // A failed read leaves the line's state unknown, so no quiet time is kept.
    quietFrom_.reset();
    return false;
  }
  // A read that brought nothing heard silence from its start: bytes that had
  // come before it would have been delivered.
  if (got == 0) {
    if (!quietFrom_) quietFrom_ = start;
  } else {
    quietFrom_ = Now();
  }
  return true;
}

// settleMs_ keeps the longest reply time seen since the last settle: after 40 ms and then 20 ms,
// the next settle still waits 40 ms.
void CCmdSet::Unsettle(uint32_t replyMs) {
  unsettled_ = true;
  settleMs_ = std::max(settleMs_, replyMs);
}

void CCmdSet::Discard() {
  port_->PurgeRx();
  quietFrom_ = Now();  // what was dropped may have come a moment ago
}

// Waits until the line has been silent for settleMs_. Each read waits only for the quiet still
// owed: with need 40 and 15 ms already quiet, it reads with a 25 ms time-out. Any byte is dropped
// and restarts the quiet, and the whole settle fails after twice the need, so a line that keeps
// talking for 80 ms makes the send fail.
bool CCmdSet::Settle() {
  const uint32_t need = settleMs_;
  const uint32_t start = Now();
  uint8_t byte = 0;
  for (;;) {
    const uint32_t quiet = quietFrom_ ? Now() - *quietFrom_ : 0;
    std::size_t got = 0;
    if (!ReadLine(&byte, 1, quiet >= need ? 0 : need - quiet, got)) return false;
    if (got == 0 && quietFrom_ && Now() - *quietFrom_ >= need) break;
    if (got > 0) Discard();  // still arriving: the quiet starts again
    if (Now() - start >= 2 * need) return false;
  }
  port_->PurgeRx();  // nothing has come since the line was last heard
  unsettled_ = false;
  // confirm_ makes the next good reply pass through Alone's check for a reply behind it.
  confirm_ = true;
  return true;
}

// On a line thought settled, a zero-wait read peeks for stray bytes; any found mean a late answer,
// and the send settles first. Otherwise pending input is purged before writing.
bool CCmdSet::PrepareToSend(uint32_t replyMs) {
  if (!unsettled_) {
    uint8_t byte = 0;
    std::size_t got = 0;
    if (!ReadLine(&byte, 1, 0, got)) return false;
    if (got > 0) Unsettle(replyMs);  // an answer nobody waited for: the board is behind
  }
  if (unsettled_) return Settle();
  port_->PurgeRx();
  return true;
}

// Only right after a settle does this wait a further replyMs for bytes behind the reply; silence
// puts the line back in step and clears the settle state, so that the extra wait is paid once.
bool CCmdSet::Alone(uint32_t replyMs) {
  if (!confirm_) return true;
  uint8_t byte = 0;
  std::size_t got = 0;
  if (!ReadLine(&byte, 1, replyMs, got)) return false;
  if (got > 0) {
    // Another reply behind the one taken: that one was late, this request's
    // answer follows it. Neither can be trusted.
    Discard();
    Unsettle(replyMs);
    return false;
  }
  confirm_ = false;
  unsettled_ = false;
  settleMs_ = 0;
  return true;
}

// Bad covers a failed read, a short read or a failed check, and each one unsettles the line with
// this reply's time-out; check is a member-function pointer chosen by the caller.
CCmdSet::Read CCmdSet::ReadReply(Reply& reply, std::size_t n, uint32_t timeoutMs, Check check) {
  // A cleared buffer and the full length: a short read can never be judged
  // over bytes a previous reply left behind.
  reply.fill(0);
  std::size_t got = 0;
  if (!ReadLine(reply.data(), n, timeoutMs, got) || got != n || !(this->*check)(reply, n)) {
    Unsettle(timeoutMs);
    return Read::Bad;
  }
  return Alone(timeoutMs) ? Read::Good : Read::OutOfTurn;
}

// Accepts a checksummed reply whose Code is busy or ready, rather than the echoed command code.
bool CCmdSet::StatusOk(const Reply& reply, std::size_t n) const {
  return CheckSum(reply.data(), n) && (reply[3] == stBusy || reply[3] == stReady);
}

// The frame goes out in a single write once the line is prepared.
bool CCmdSet::SendWhole(const IceFrame& frame, uint32_t replyMs) {
  if (!PrepareToSend(replyMs)) return false;
  const std::vector<uint8_t> bytes = frame.Bytes();
  uint32_t written = 0;
  if (port_->WritePort(bytes.data(), static_cast<uint32_t>(bytes.size()), written)) return true;
  Unsettle(replyMs);  // a part of the frame may be on its way
  return false;
}

// Header, payload and checksum go out in three writes; if any write fails, the line is unsettled,
// since the earlier parts may already be on the wire.
bool CCmdSet::SendInThree(const IceFrame& frame, uint32_t replyMs) {
  if (!PrepareToSend(replyMs)) return false;
  uint32_t written = 0;
  if (port_->WritePort(frame.header.data(), 4, written) &&
      port_->WritePort(frame.payload.data(), static_cast<uint32_t>(frame.payload.size()), written) &&
      port_->WritePort(&frame.chk, 1, written))
    return true;
  Unsettle(replyMs);
  return false;
}

// ---- exchange patterns -----------------------------------------------------

bool CCmdSet::Repeated(const IceFrame& frame, Reply& reply, std::size_t n, int tries, bool pause,
                       bool purgeOnBadReply) {
  // The reply time-out scales with the expected reply length, through COM_Port::ReadTimeoutMs.
  const uint32_t replyMs = COM_Port::ReadTimeoutMs(static_cast<uint32_t>(n));
  // Each try resends the whole frame. A failed send or reply falls through to the optional pause,
  // and with purgeOnBadReply the remains of a bad reply are dropped first. After tries attempts
  // the call fails.
  for (int t = 0; t < tries; ++t) {
    if (SendWhole(frame, replyMs)) {
      const Read r = ReadReply(reply, n, replyMs, &CCmdSet::ReplyOk);
      if (r == Read::Good) return true;
      if (purgeOnBadReply && r == Read::Bad) Discard();
    }
    if (pause) Pause();
  }
  return false;
}

bool CCmdSet::ReadTwice(Reply& reply, std::size_t n, uint32_t timeoutMs, Check check) {
  // The second read catches a reply that came after the first read's time-out.
  for (int r = 0; r < 2; ++r) {
    const Read result = ReadReply(reply, n, timeoutMs, check);
    if (result == Read::Good) return true;
    // Reading again after OutOfTurn would take the late reply that followed, so the call gives up.
    if (result == Read::OutOfTurn) break;
  }
  return false;
}

// The frame is sent once, though its reply may be read twice.
bool CCmdSet::SingleSend(const IceFrame& frame, Reply& reply, std::size_t n) {
  const uint32_t replyMs = COM_Port::ReadTimeoutMs(static_cast<uint32_t>(n));
  return SendWhole(frame, replyMs) && ReadTwice(reply, n, replyMs, &CCmdSet::ReplyOk);
}

// The pause after a failure gives the board time before the caller's next frame.
bool CCmdSet::BlockSend(const IceFrame& frame, Reply& reply, std::size_t n) {
  const uint32_t replyMs = COM_Port::ReadTimeoutMs(static_cast<uint32_t>(n));
  if (SendInThree(frame, replyMs) && ReadTwice(reply, n, replyMs, &CCmdSet::ReplyOk)) return true;
  Pause();
  return false;
}

// No SaveHeader here, because StatusOk does not compare against the saved header. Up to two
// passes, each one sending the frame and reading a short status twice; the status is the reply's
// Code.
bool CCmdSet::BusyCheck(uint8_t& status) {
  if (!port_) return false;
  const IceFrame frame = *MakeFrame(0, 0, icBusyCheck);
  Reply reply;
  for (int pass = 0; pass < 2; ++pass) {
    if (SendWhole(frame, kBusyReadMs) && ReadTwice(reply, kShortReply, kBusyReadMs, &CCmdSet::StatusOk)) {
      status = reply[3];
      return true;
    }
    Pause();
  }
  return false;
}

// A failed BusyCheck ends the wait at once with notReady_ untouched; only running past
// kBusyPollLimitMs sets notReady_. betweenPolls_, when set, runs between polls.
bool CCmdSet::WaitReady() {
  const uint32_t start = Now();
  for (;;) {
    uint8_t status = 0;
    if (!BusyCheck(status)) return false;
    if (status == stReady) return true;
    if (platform::ElapsedSince(start) >= kBusyPollLimitMs) {
      notReady_ = true;
      return false;
    }
    if (betweenPolls_) betweenPolls_();
  }
}

// notReady_ is cleared first so that it reports only this call's time-out. The request, the wait
// and the fetch run in order and stop at the first failure.
template <class Request, class Fetch>
bool CCmdSet::TwoPhase(Request&& request, Fetch&& fetch) {
  notReady_ = false;
  return request() && WaitReady() && fetch();
}

// ---- request shapes --------------------------------------------------------

bool CCmdSet::Simple(IceCommand cmd, uint8_t p1, uint8_t p2, int tries, bool pause) {
  if (!port_) return false;
  // A frame with no payload is dereferenced directly, unlike the payload shapes below, which check
  // MakeFrame's result.
  const IceFrame frame = *MakeFrame(p1, p2, cmd);
  SaveHeader(frame.header);
  Reply reply;
  return Repeated(frame, reply, kShortReply, tries, pause);
}

bool CCmdSet::SingleShort(IceCommand cmd, uint8_t p1, uint8_t p2, std::span<const uint8_t> payload) {
  if (!port_) return false;
  // MakeFrame can refuse the payload, and the call then fails before anything is sent.
  const auto frame = MakeFrame(p1, p2, cmd, payload);
  if (!frame) return false;
  SaveHeader(frame->header);
  Reply reply;
  return SingleSend(*frame, reply, kShortReply);
}

bool CCmdSet::BlockShort(IceCommand cmd, uint8_t p1, uint8_t p2, std::span<const uint8_t> payload) {
  if (!port_) return false;
  const auto frame = MakeFrame(p1, p2, cmd, payload);
  if (!frame) return false;
  SaveHeader(frame->header);
  Reply reply;
  return BlockSend(*frame, reply, kShortReply);
}

// The reply is n data bytes plus the frame overhead, with the data starting after the four header
// bytes. For n = 3 the reply is 8 bytes, with data at 4 to 6 and the checksum at 7.
bool CCmdSet::FetchData(IceCommand cmd, uint8_t p2, std::span<uint8_t> out, std::size_t n, bool repeated) {
  if (!port_ || n > kIceMaxPayload || out.size() < n) return false;
  const IceFrame frame = *MakeFrame(0, p2, cmd);
  SaveHeader(frame.header);
  Reply reply;
  const std::size_t length = n + kIceFrameOverhead;
  const bool ok = repeated ? Repeated(frame, reply, length, 2, false) : SingleSend(frame, reply, length);
  if (!ok) return false;
  std::copy_n(reply.begin() + 4, n, out.begin());
  return true;
}

bool CCmdSet::ReqList(IceCommand cmd, std::span<const uint8_t> addresses, std::size_t n, std::size_t bytesPerAddress) {
  // The fetch counts the values in one byte, the request the address bytes.
  if (n > kIceMaxPayload || n * bytesPerAddress > kIceMaxPayload || addresses.size() < n * bytesPerAddress)
    return false;
  // Only the first n * bytesPerAddress bytes go out: ten two-byte addresses send 20.
  return SingleShort(cmd, 0, 0, addresses.first(n * bytesPerAddress));
}

// ---- run control -----------------------------------------------------------

bool CCmdSet::ResetICE() {
  if (!port_) return false;
  const IceFrame frame = *MakeFrame(0, 0, icReset);
  SaveHeader(frame.header);
  Reply reply;
  // Three tries, dropping what is left of any bad reply before the next one.
  return Repeated(frame, reply, kShortReply, 3, false, /*purgeOnBadReply=*/true);
}

// A run, a step and a range run are sent once: a second frame on the heels
// of a late reply would start a target that already ran and halted. Whether
// one whose reply did not come was taken is for the caller to ask the board.
bool CCmdSet::RunICE() { return SingleShort(icRun, 0, 0); }

bool CCmdSet::StepICE() { return SingleShort(icStep, 0, 0); }

// The start address rides in the header bytes and the end address in the payload, each high byte
// first.
bool CCmdSet::RunRange(uint16_t a, uint16_t b) {
  const uint8_t payload[2] = {Hi(b), Lo(b)};
  return SingleShort(icRunRange, Hi(a), Lo(a), payload);
}

// Two tries with no pause.
bool CCmdSet::StopICE() { return Simple(icStop, 0, 0, 2, false); }

// ---- breakpoints -----------------------------------------------------------

bool CCmdSet::TxBrkPnt(std::span<const BreakPointRec> table, std::size_t n) {
  // Four bytes for each breakpoint: the address high and low, the enabled flag, and passCount + 1
  // taken modulo 256 by the cast.
  if (!port_ || n > table.size() || n * 4 > kIceMaxPayload) return false;
  std::vector<uint8_t> payload;
  payload.reserve(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    const BreakPointRec& bp = table[i];
    payload.push_back(static_cast<uint8_t>(bp.address >> 8));
    payload.push_back(static_cast<uint8_t>(bp.address));
    payload.push_back(bp.enabled ? 1 : 0);
    payload.push_back(static_cast<uint8_t>(bp.passCount + 1));
  }
  const bool ok = BlockShort(icTxBrkPnt, 0, 0, payload);
  if (ok) Pause();  // a failed block send has paused already
  return ok;
}

// Two tries, pausing after each failed one.
bool CCmdSet::ClearBrkPnt() { return Simple(icClearBrkPnt, 0, 0, 2, true); }

// ---- SFR block ---------------------------------------------------------------

bool CCmdSet::RxSFR(std::span<uint8_t, kSfrBlockSize> out) {
  // The SFR fetch may be sent twice, since it only reads what the request prepared.
  return TwoPhase([&] { return ReqSFR(); }, [&] { return FetchSFR(out); });
}

bool CCmdSet::ReqSFR() { return Simple(icReqSFR, 0, 0, 2, false); }

bool CCmdSet::FetchSFR(std::span<uint8_t, kSfrBlockSize> out) {
  return FetchData(icFetchSFR, 0, out, kSfrBlockSize, /*repeated=*/true);
}

bool CCmdSet::TxSFR(std::span<const uint8_t> bytes) { return BlockShort(icTxSFR, 0, 0, bytes); }

// ---- internal RAM ------------------------------------------------------------

bool CCmdSet::RxInRAM(Block out, uint8_t s) {
  // s travels in p2 of the request frame.
  return TwoPhase([&] { return ReqInRAM(s); }, [&] { return FetchInRAM(out); });
}

bool CCmdSet::ReqInRAM(uint8_t s) { return SingleShort(icReqInRAM, 0, s); }

bool CCmdSet::FetchInRAM(Block out) { return FetchData(icFetchInRAM, 0, out, kIceBlockSize, false); }

bool CCmdSet::TxInRAM(uint16_t address, ConstBlock bytes) {
  return BlockShort(icTxInRAM, Hi(address), Lo(address), bytes);
}

// ---- 1 KB RAM ----------------------------------------------------------------

bool CCmdSet::Rx1kRAM(Block out, uint16_t address) {
  return TwoPhase([&] { return Req1kRAM(address); }, [&] { return Fetch1kRAM(out); });
}

bool CCmdSet::Req1kRAM(uint16_t address) { return SingleShort(icReq1kRAM, Hi(address), Lo(address)); }

bool CCmdSet::Fetch1kRAM(Block out) { return FetchData(icFetch1kRAM, 0, out, kIceBlockSize, false); }

bool CCmdSet::Tx1kRAM(uint16_t address, ConstBlock bytes) {
  return BlockShort(icTx1kRAM, Hi(address), Lo(address), bytes);
}

// One byte is written through the same command as a block write.
bool CCmdSet::Tx1kByte(uint16_t address, uint8_t value) {
  const uint8_t payload[1] = {value};
  return BlockShort(icTx1kRAM, Hi(address), Lo(address), payload);
}

// ---- scattered reads ---------------------------------------------------------

bool CCmdSet::ReqInRAMList(std::span<const uint8_t> addresses, std::size_t n) {
  return ReqList(icReqInRAMList, addresses, n, 1);
}

bool CCmdSet::Req1kRAMList(std::span<const uint8_t> addresses, std::size_t n) {
  return ReqList(icReq1kRAMList, addresses, n, 2);
}

bool CCmdSet::ReqExRAMList(std::span<const uint8_t> addresses, std::size_t n) {
  return ReqList(icReqExRAMList, addresses, n, 2);
}

bool CCmdSet::FetchInRAMList(std::span<uint8_t> out, std::size_t n) {
  // n also travels as p2, so it is bounded before the cast to a byte.
  return n <= kIceMaxPayload && FetchData(icFetchInRAMList, static_cast<uint8_t>(n), out, n, false);
}

bool CCmdSet::Fetch1kRAMList(std::span<uint8_t> out, std::size_t n) {
  return n <= kIceMaxPayload && FetchData(icFetch1kRAMList, static_cast<uint8_t>(n), out, n, false);
}

bool CCmdSet::FetchExRAMList(std::span<uint8_t> out, std::size_t n) {
  return n <= kIceMaxPayload && FetchData(icFetchExRAMList, static_cast<uint8_t>(n), out, n, false);
}

bool CCmdSet::RxInRAMList(std::span<const uint8_t> addresses, std::span<uint8_t> out, std::size_t n) {
  // The buffer is checked before anything is sent, so that a fetch that
  // cannot be taken never leaves a request behind on the board.
  return TwoPhase([&] { return out.size() >= n && ReqInRAMList(addresses, n); },
                  [&] { return FetchInRAMList(out, n); });
}

bool CCmdSet::Rx1kRAMList(std::span<const uint8_t> addresses, std::span<uint8_t> out, std::size_t n) {
  return TwoPhase([&] { return out.size() >= n && Req1kRAMList(addresses, n); },
                  [&] { return Fetch1kRAMList(out, n); });
}

bool CCmdSet::RxExRAMList(std::span<const uint8_t> addresses, std::span<uint8_t> out, std::size_t n) {
  return TwoPhase([&] { return out.size() >= n && ReqExRAMList(addresses, n); },
                  [&] { return FetchExRAMList(out, n); });
}

// ---- program download ----------------------------------------------------------

bool CCmdSet::EraseChip() { return Simple(icEraseChip, 0, 0, 2, false); }

// code starts at 0xFF, so a caller sees that no reply was taken. The reply is judged by SumOk, and
// its Code is handed back. Input is dropped unless that Code is icTxROM, and true means only that
// a reply came.
bool CCmdSet::TxROMBlock(uint8_t& code, uint16_t address, ConstBlock bytes) {
  code = 0xFF;
  if (!port_) return false;
  // No SaveHeader: the answer is judged by the download, not against the echo.
  const IceFrame frame = *MakeFrame(Hi(address), Lo(address), icTxROM, bytes);
  Reply reply;
  const uint32_t replyMs = COM_Port::ReadTimeoutMs(kShortReply);
  bool answered = false;
  if (SendInThree(frame, replyMs) && ReadReply(reply, kShortReply, replyMs, &CCmdSet::SumOk) == Read::Good) {
    code = reply[3];
    answered = true;
  }
  if (code != icTxROM) Discard();
  return answered;
}

// ---- offered, unused by the windows ---------------------------------------------

bool CCmdSet::RxROMBlock(uint16_t address, Block out) {
  if (!port_) return false;
  const IceFrame frame = *MakeFrame(Hi(address), Lo(address), icRxROM);
  SaveHeader(frame.header);
  Reply reply;
  // Two tries with a pause, for a full block plus the frame overhead.
  if (!Repeated(frame, reply, kIceBlockSize + kIceFrameOverhead, 2, true)) return false;
  std::copy_n(reply.begin() + 4, kIceBlockSize, out.begin());
  return true;
}

bool CCmdSet::RxExRAM(Block out, uint16_t address) {
  return TwoPhase([&] { return ReqExRAM(address); }, [&] { return FetchExRAM(out); });
}

bool CCmdSet::ReqExRAM(uint16_t address) { return SingleShort(icReqExRAM, Hi(address), Lo(address)); }

bool CCmdSet::FetchExRAM(Block out) { return FetchData(icFetchExRAM, 0, out, kIceBlockSize, false); }

bool CCmdSet::TxExRAM(uint16_t address, ConstBlock bytes) {
  return BlockShort(icTxExRAM, Hi(address), Lo(address), bytes);
}

// The lock value travels in p1; three tries.
bool CCmdSet::TxLockBits(uint8_t v) { return Simple(icTxLockBits, v, 0, 3, false); }

bool CCmdSet::RxLockBits(uint8_t& value) {
  return TwoPhase([&] { return ReqLockBits(); }, [&] { return FetchLockBits(value); });
}

bool CCmdSet::ReqLockBits() { return SingleShort(icReqLockBits, 0, 0); }

bool CCmdSet::FetchLockBits(uint8_t& value) {
  if (!port_) return false;
  const IceFrame frame = *MakeFrame(0, 0, icFetchLockBits);
  SaveHeader(frame.header);
  Reply reply;
  if (!SingleSend(frame, reply, kShortReply)) return false;
  // The lock value arrives in R1 of a short reply.
  value = reply[1];
  return true;
}

bool CCmdSet::RxSignature(std::span<uint8_t, 3> out) {
  return TwoPhase([&] { return ReqSignature(); }, [&] { return FetchSignature(out); });
}

bool CCmdSet::ReqSignature() { return SingleShort(icReqSignature, 0, 0); }

bool CCmdSet::FetchSignature(std::span<uint8_t, 3> out) {
  if (!port_) return false;
  const IceFrame frame = *MakeFrame(0, 0, icFetchSignature);
  SaveHeader(frame.header);
  Reply reply;
  // [R0][S1][S2][Code][S3][Chk]
  if (!SingleSend(frame, reply, 6)) return false;
  // The three signature bytes skip the Code byte at position 3.
  out[0] = reply[1];
  out[1] = reply[2];
  out[2] = reply[4];
  return true;
}

bool CCmdSet::RxVersion(uint32_t& version) {
  if (!port_) return false;
  const IceFrame frame = *MakeFrame(0, 0, icRxVersion);
  SaveHeader(frame.header);
  Reply reply;
  if (!SingleSend(frame, reply, kShortReply)) return false;
  // R1 is the high byte and R2 the low byte: 0x01 and 0x23 give 291.
  version = reply[1] * 256u + reply[2];
  return true;
}

}  // namespace vx930
