/*
 * Shared steps of the device-operation workers: abort points, progress setup, byte streams to and
 * from the programmer on COM, LPT and USB, reply waits sized to the chip's work, one-block
 * exchanges and the final status. A worker sets up progress with StartPages or
 * StartAddressProgress. It then drives its data loop with AbortOrGoOn, StreamOut or StreamIn, and
 * calls FinishWorker last so that the programmer's status byte is consumed. The wait helpers build
 * on each other: BytesAhead feeds StreamReplyWait, and WorkWait and StreamWorkMs turn byte counts
 * into milliseconds through LinkTimings. AfterPage and AfterStreamReply describe what the
 * programmer does after a reply, for the link to settle when a wait is cut short.
 */
#include "programmer/ops/worker_steps.h"

#include <algorithm>

namespace zolvek {

bool AbortOrGoOn(OperationEngine& e, uint32_t workMs, uint32_t usPerByte) {
  if (e.EscDown()) {
    e.Link().SendByte(1, workMs, usPerByte);
    e.State().LinkStatus = kStatusAborted;
    return true;
  }
  e.Link().SendByte(0, workMs, usPerByte);
  return false;
}

void StartAddressProgress(OperationEngine& e, ProgressTarget* dialog) {
  LinkState& st = e.State();
  // The zone is inclusive: DeviceStart 0x100 and DeviceEnd 0x1FF give a total of 256.
  st.ProgressTotal = static_cast<int32_t>(e.Ops().DeviceEnd - e.Ops().DeviceStart + 1);
  st.ProgressCount = 0;
  e.ShowProgress(dialog);
}

uint32_t StartPages(OperationEngine& e, CounterField* dc) {
  LinkState& st = e.State();
  e.DrawCounter(dc, e.Ops().DeviceStart);
  const uint32_t pages = e.PageCount();
  st.ProgressTotal = static_cast<int32_t>(pages);
  st.ProgressCount = 0;
  return pages;
}

bool StreamOut::Put(uint32_t address, uint8_t byte) {
  // Addresses must come one apart in rising order. That way a 256-address boundary, or DeviceEnd,
  // is met within 256 bytes and block_ never holds more than its size. On COM and LPT a byte
  // succeeds only when SendByte returns 1.
  if (kind_ != StreamLink::Usb) return e_.Link().SendByte(byte, workMs_, usPerByte_) == 1;
  block_[held_++] = byte;
  // On USB a block goes out when the address's low byte is 0xFF or at DeviceEnd. Starting at
  // 0x1F0, the first block is 0x1F0..0x1FF (16 bytes) and every later one is 256 bytes. held_ is
  // cleared even when the write fails.
  if ((address & 0xFF) != 0xFF && address != e_.Ops().DeviceEnd) return true;
  const int r = e_.Link().WriteBlock(block_.data(), held_, workMs_, usPerByte_);
  held_ = 0;
  return r == 0;
}

StreamInEnd StreamIn(OperationEngine& e, ProgressTarget* dialog, CounterField* dc, StreamLink kind, uint32_t wait,
                     const std::function<void(uint32_t address, uint8_t byte)>& take) {
  LinkState& st = e.State();
  const OpsState& ops = e.Ops();
  ProgrammerLink& link = e.Link();
  StartAddressProgress(e, dialog);
  e.DrawCounter(dc, ops.DeviceStart);
  const uint32_t mark = ExchangeMask(kind);
  const uint32_t finalMs = link.WaitMs(wait);
  // USB: from address `next` on the programmer sends unasked up to the next
  // 64 KB boundary, where it waits for the handshake, or to DeviceEnd; its
  // final status follows. It may take as long for that as a run would wait
  // for it: each block its own wait (ReadBlock's), its reading included.
  const auto blockMs = [&](uint64_t n) {
    return link.BlockWaitMs(static_cast<uint32_t>(LinkTimings::ByteMs(n, st.Timings.readByteUs)));
  };
  // With `next` = 0x12300 and DeviceEnd 0x3FFFF, stop is 0x1FFFF, giving 56576 bytes in 221 full
  // blocks; aborts is 1 because the programmer then waits for a handshake. With DeviceEnd 0x12345,
  // 70 bytes follow in one partial block, aborts is 0, and the status comes next.
  const auto usbFrom = [&](uint64_t next) -> AfterReply {
    if (next > ops.DeviceEnd) return AfterReply::ThenStatus(finalMs);
    const uint64_t stop = std::min<uint64_t>(next | 0xFFFF, ops.DeviceEnd);
    const uint64_t bytes = stop - next + 1;
    AfterReply then = AfterReply::ThenStatus(finalMs);
    then.moreBytes = static_cast<uint32_t>(bytes);
    then.moreMs = SumMs(uint64_t{bytes / 0x100} * blockMs(0x100), bytes % 0x100 ? blockMs(bytes % 0x100) : 0);
    then.aborts = (stop & 0xFFFF) == 0xFFFF ? 1 : 0;
    return then;
  };
  StreamInEnd end;
  std::array<uint8_t, 256> block{};
  std::size_t next = 0;
  // a64 is 64-bit so the loop ends even when DeviceEnd is 0xFFFFFFFF, where a 32-bit counter would
  // wrap to 0.
  uint64_t a64 = ops.DeviceStart;
  for (; a64 <= ops.DeviceEnd; ++a64) {
    const uint32_t a = static_cast<uint32_t>(a64);
    // COM polls ESC before every request. A missing reply leaves ErrorAddress at that address and
    // returns ended, so the caller returns 1 at once. The `continue` skips the page exchange
    // below, which COM does not use.
    if (kind == StreamLink::Com) {
      if (AbortOrGoOn(e)) {
        end.failed = end.aborted = true;
        break;
      }
      if ((a & mark) == 0) {
        e.DrawCounter(dc, a);
        e.ShowProgress(dialog);
      }
      const uint16_t r = link.ReceiveByte(wait, AfterStreamReply(e, a, true, wait));
      if (!(r & 0x100)) {
        st.ErrorAddress = a;
        link.SendByte(1);
        link.MarkSpoiled();
        end.ended = true;
        return end;
      }
      take(a, static_cast<uint8_t>(r));
      ++st.ProgressCount;
      continue;
    }
    if (kind == StreamLink::Lpt) {
      // A request that does not go out ends the stream: the next would not either.
      if (!link.SendByte(0)) {
        end.failed = true;
        break;
      }
      // Once a byte is missing the run has failed; the rest of the page is
      // still asked for, to stay in step, but a reply gets one pass, so a
      // programmer that went silent costs the page seconds, not minutes.
      const AfterReply then =
          (a & mark) == mark ? AfterReply::Answered(1, finalMs) : AfterStreamReply(e, a, true, wait);
      const uint16_t r = link.ReceiveByte(end.failed ? 0 : wait, then);
      if (r & 0x100)
        take(a, static_cast<uint8_t>(r));
      else
        end.failed = true;
    } else {
      // A USB block is read at DeviceStart and at each 256-address boundary, up to the next
      // boundary or DeviceEnd. DeviceStart 0x1F0 gives a 16-byte block ending at 0x1FF. `next`
      // indexes the block for the bytes handed to `take`.
      if (a64 == ops.DeviceStart || (a & 0xFF) == 0) {
        const uint64_t left = uint64_t{ops.DeviceEnd} - a + 1;
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(0x100 - (a & 0xFF), left));
        const uint64_t last = a + n - 1;
        // A block ending on a 64 KB boundary is followed by the programmer waiting for the
        // handshake; otherwise usbFrom describes the unasked blocks still to come.
        const AfterReply then = (last & 0xFFFF) == 0xFFFF ? AfterReply::Answered(1, finalMs) : usbFrom(last + 1);
        const uint32_t readMs = static_cast<uint32_t>(LinkTimings::ByteMs(n, st.Timings.readByteUs));
        if (link.ReadBlock(block.data(), n, then, readMs) != 0) {
          end.failed = true;
          break;
        }
        next = 0;
      }
      take(a, block[next++]);
    }
    // The counter and progress are drawn at each page start, after the byte has been taken.
    if ((a & mark) == 0) {
      e.DrawCounter(dc, a);
      e.ShowProgress(dialog);
    }
    if ((a & mark) == mark) {
      if (e.EscDown()) {
        st.LinkStatus = kStatusAborted;
        end.failed = end.aborted = true;
      }
      // LPT answers a failed byte with the abort byte at the next exchange.
      // A send the user ends leaves the programmer at the read's pace.
      if (end.failed) {
        link.SendByte(1, 0, st.Timings.readByteUs);
        break;
      }
      link.SendByte(0, 0, st.Timings.readByteUs);
      // Its value is not used, but it must come: a late one would be taken
      // for the next address's byte.
      if (!(link.ReceiveByte(wait, kind == StreamLink::Usb ? usbFrom(a64 + 1) : AfterStreamReply(e, a, true, wait)) &
            0x100))
        end.failed = true;
    }
    ++st.ProgressCount;
  }
  // After a full loop a64 is DeviceEnd + 1, so it is clamped to DeviceEnd; after a break it is the
  // address where the stream stopped.
  end.reached = static_cast<uint32_t>(std::min<uint64_t>(a64, ops.DeviceEnd));
  return end;
}

// DeviceStart 0x120, DeviceEnd 0x3FF on COM: page 0 is 0x120..0x1FF (224 bytes) and page 1 is
// 0x200..0x2FF (256). With i == pages the range runs to DeviceEnd, and an empty range counts 0.
uint64_t PageWorkBytes(OperationEngine& e, uint32_t i, uint32_t pages, bool smallPages) {
  const uint32_t shift = e.LinkKind() == kLinkUsb && !smallPages ? 16 : 8;
  const uint64_t start = e.Ops().DeviceStart, end = e.Ops().DeviceEnd;
  const uint64_t first = i == 0 ? start : ((start >> shift) + i) << shift;
  const uint64_t last = i < pages ? std::min<uint64_t>(end, (((start >> shift) + i + 1) << shift) - 1) : end;
  return last >= first ? last - first + 1 : 0;
}

AfterReply AfterPage(OperationEngine& e, uint32_t i, uint32_t pages, uint32_t abortWait, uint32_t tailWait,
                     uint8_t aborts) {
  // Before the last page the programmer waits for the PC's handshake; after it, the final status
  // follows.
  if (i + 1 < pages) return AfterReply::Answered(aborts, e.Link().WaitMs(abortWait));
  return AfterReply::ThenStatus(e.Link().WaitMs(tailWait));
}

AfterReply AfterStreamReply(OperationEngine& e, uint32_t a, bool answered, uint32_t finalWait) {
  const uint32_t finalMs = e.Link().WaitMs(finalWait);
  // At or past DeviceEnd the next thing from the programmer is its final status, whatever
  // `answered` says.
  if (a >= e.Ops().DeviceEnd) return AfterReply::ThenStatus(finalMs);
  return answered ? AfterReply::Answered(1, finalMs) : AfterReply{};
}

uint64_t DeviceBytes(OperationEngine& e) {
  // The selected device's size comes first. Without one the zone size is used, and 0 when
  // DeviceEnd is below DeviceStart.
  if (const DeviceTypeRecord* device = e.Ops().CurrentDevice()) return device->size;
  const OpsState& ops = e.Ops();
  return ops.DeviceEnd >= ops.DeviceStart ? uint64_t{ops.DeviceEnd} - ops.DeviceStart + 1 : 0;
}

uint32_t WorkWait(OperationEngine& e, uint32_t wait, uint64_t bytes, uint32_t usPerByte) {
  return e.Link().WaitCovering(e.State().Timings.WorkMs(bytes, usPerByte), wait);
}

uint32_t StreamWorkMs(OperationEngine& e, StreamLink kind, uint32_t usPerByte) {
  if (kind == StreamLink::Com) return 0;
  const LinkTimings& t = e.State().Timings;
  // Rounded up to whole milliseconds: 256 page bytes at 30 us is 7680 us, which gives 8 ms.
  return SumMs((uint64_t{t.pageBytes} * usPerByte + 999) / 1000, 0);
}

uint64_t BytesAhead(OperationEngine& e, StreamLink kind, bool acknowledged, uint64_t sinceExchange,
                    bool queueEmptied) {
  const LinkTimings& t = e.State().Timings;
  switch (kind) {
    case StreamLink::Com: return acknowledged ? 0 : sinceExchange;
    case StreamLink::Lpt: return std::min<uint64_t>(sinceExchange, t.pageBytes);
    case StreamLink::Usb: break;
  }
  return std::min<uint64_t>(sinceExchange, queueEmptied ? t.usbChipBytes : t.usbHeldBytes);
}

namespace {

uint32_t StreamReplyWait(OperationEngine& e, StreamLink kind, bool acknowledged, uint32_t wait,
                         const StreamSince& since, uint32_t usPerByte, bool queueEmptied) {
  const LinkTimings& t = e.State().Timings;
  const uint64_t bytes = BytesAhead(e, kind, acknowledged, since.Bytes(), queueEmptied);
  uint64_t ms = t.WorkMs(bytes, usPerByte);
  // On LPT the time since the first byte went out is subtracted, so a page that went out slowly is
  // not waited for twice. At least the last byte's work always remains.
  if (kind == StreamLink::Lpt && bytes > 1) {
    const uint64_t spent = since.ElapsedMs();
    ms = std::max(t.WorkMs(1, usPerByte), ms > spent ? ms - spent : 0);
  }
  return e.Link().WaitCovering(ms, wait);
}

}  // namespace

uint32_t StreamExchangeWait(OperationEngine& e, StreamLink kind, bool acknowledged, uint32_t wait,
                            const StreamSince& since, uint32_t usPerByte) {
  // The exchange counts only what the USB chip holds once the queue has emptied; the final status
  // also counts the last block written.
  return StreamReplyWait(e, kind, acknowledged, wait, since, usPerByte, true);
}

uint32_t StreamFinalWait(OperationEngine& e, StreamLink kind, bool acknowledged, uint32_t wait,
                         const StreamSince& since, uint32_t usPerByte) {
  return StreamReplyWait(e, kind, acknowledged, wait, since, usPerByte, false);
}

// A status of 0 means neither a byte nor the received flag came. A received 0 arrives with bit 8
// set and yields 0 below. A failed error-address fetch leaves the status as the result.
int BlockExchange(OperationEngine& e, uint8_t code, uint8_t block, uint32_t wait) {
  if (e.Open(code, true) != 0) return 1;
  e.Link().Delay(kParameterPauseMs);
  e.Link().SendByte(block);
  const uint16_t status = e.Link().ReceiveByte(wait);
  if (status == 0) return 1;
  if ((status & 0xFF) != 0) e.ReadErrorAddress(e.State().ErrorAddress);
  return status & 0xFF;
}

int FinishWorker(OperationEngine& e, CounterField* dc, const FinishRule& rule, bool failed, bool aborted) {
  LinkState& st = e.State();
  // The status byte is taken before anything else, even after an abort, so the programmer's last
  // byte does not linger on the link.
  const uint16_t r = e.Link().ReceiveByte(rule.wait);
  if (aborted) {
    e.Link().MarkSpoiled();
    if (rule.drawOnAbort) e.DrawCounter(dc, st.ErrorAddress);
    return 1;
  }
  if (!(r & 0x100)) {
    if (rule.noReplyTimesOut) st.LinkStatus = kStatusNoPack;
    e.Link().MarkSpoiled();
    return 1;
  }
  // With FetchOrEnd a failed fetch returns 1 without drawing the counter. A status of 0 after a
  // failure seen in the data phase keeps the ErrorAddress that phase left.
  if ((r & 0xFF) != 0) {
    failed = true;
    if (rule.errorAddress != FinishRule::ErrorAddress::Keep && e.ReadErrorAddress(st.ErrorAddress) != 0 &&
        rule.errorAddress == FinishRule::ErrorAddress::FetchOrEnd)
      return 1;
  } else if (!failed) {
    st.ErrorAddress = e.Ops().DeviceEnd;
  }
  e.DrawCounter(dc, st.ErrorAddress);
  return failed ? 1 : 0;
}

}  // namespace zolvek
