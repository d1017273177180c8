/*
 * Copies the Target Zone into the device buffer. ReadToBuffer paces the programmer one page at a
 * time with a handshake byte per page. ReadStream stores each byte that StreamIn brings into
 * PcBuffer at its offset from DeviceStart. Both end through FinishWorker with kReadFinish, which
 * keeps the address reached as ErrorAddress instead of asking the programmer for one.
 */
#include "programmer/ops/read_workers.h"

#include "programmer/ops/worker_steps.h"

namespace zolvek {

namespace {

// A read ends keeping the address reached, drawn after an abort too.
constexpr FinishRule kReadFinish{read_wait::kReply, FinishRule::ErrorAddress::Keep, true};

// The flag passed to Open is false only for COM. When StreamIn reports ended, it has already sent
// the abort byte and spoiled the link after a missing COM reply, so no final status is read. A
// failure that was not an abort spoils the link before the status is taken.
int ReadStream(OperationEngine& e, ProgressTarget* dialog, CounterField* dc, StreamLink kind) {
  if (!e.Admissible()) return 1;
  if (e.Open(OP_READ_STREAM, kind != StreamLink::Com) != 0) return 1;
  const uint32_t start = e.Ops().DeviceStart;
  const StreamInEnd end =
      StreamIn(e, dialog, dc, kind, read_wait::kReply, [&](uint32_t a, uint8_t byte) { e.PcByte(a - start) = byte; });
  if (end.ended) return 1;
  e.State().ErrorAddress = end.reached;
  if (end.failed && !end.aborted) e.Link().MarkSpoiled();
  return FinishWorker(e, dc, kReadFinish, end.failed, end.aborted);
}

}  // namespace

int ReadToBuffer(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  LinkState& st = e.State();
  ProgrammerLink& link = e.Link();
  if (!e.Admissible()) return 1;
  if (e.Open(OP_READ, true) != 0) return 1;
  const uint32_t pages = StartPages(e, dc);
  // The status follows the rest of the zone, read unpaced (on USB the whole
  // of a small device).
  FinishRule finish = kReadFinish;
  // The final status comes only after the programmer has worked through the bytes that
  // PageWorkBytes counts past page `pages` (the whole zone when there are no pages), at
  // readByteUs. A missing status then means a time-out rather than slow work.
  finish.wait = WorkWait(e, finish.wait, PageWorkBytes(e, pages, pages), st.Timings.readByteUs);
  finish.noReplyTimesOut = true;
  bool aborted = false;
  for (uint32_t i = 0; i < pages; ++i) {
    if (AbortOrGoOn(e)) {
      aborted = true;
      break;
    }
    st.ErrorAddress = e.PageAddress(i);
    e.DrawCounter(dc, st.ErrorAddress);
    e.ShowProgress(dialog);
    // Each page reply waits for that page's own work, and AfterPage tells the link what follows
    // it. A missing reply sends the abort byte 1, spoils the link and returns 1 without waiting
    // for a final status.
    const uint32_t wait = WorkWait(e, read_wait::kReply, PageWorkBytes(e, i, pages), st.Timings.readByteUs);
    if (!(link.ReceiveByte(wait, AfterPage(e, i, pages, read_wait::kReply, finish.wait)) & 0x100)) {
      link.SendByte(1);
      link.MarkSpoiled();
      return 1;
    }
    // ProgressCount counts pages here, against the page total that StartPages set.
    ++st.ProgressCount;
  }
  return FinishWorker(e, dc, finish, aborted, aborted);
}

int ReadStreamCom(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  return ReadStream(e, dialog, dc, StreamLink::Com);
}

int ReadStreamLpt(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  return ReadStream(e, dialog, dc, StreamLink::Lpt);
}

int ReadStreamUsb(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  return ReadStream(e, dialog, dc, StreamLink::Usb);
}

}  // namespace zolvek
