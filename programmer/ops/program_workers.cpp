#include "programmer/ops/program_workers.h"

#include <algorithm>
#include <cstring>

#include "programmer/ops/worker_steps.h"

namespace zolvek {

namespace {

constexpr uint16_t kByte0 = 0x100;  // ReceiveByte's value for a reply byte 0

// A programming worker ends fetching the programmer's error address after a
// failed status (a failed fetch ends with 1) and draws after an abort too.
constexpr FinishRule kProgramFinish{program_wait::kFinal, FinishRule::ErrorAddress::FetchOrEnd, true};

// The pass status of the passes worker follows the zone past its last page,
// programmed unpaced.
uint32_t PassStatusWait(OperationEngine& e, uint32_t pages) {
  return WorkWait(e, program_wait::kPassStatus, PageWorkBytes(e, pages, pages, true),
                  e.State().Timings.programByteUs);
}

}  // namespace

int ProgramFromBuffer(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  LinkState& st = e.State();
  OpsState& ops = e.Ops();
  ProgrammerLink& link = e.Link();
  st.ErrorAddress = 0;
  if (!e.Admissible()) return 1;
  if (e.Open(OP_PROGRAM, true) != 0) return 1;
  const uint32_t pages = StartPages(e, dc);
  bool failed = false, aborted = false, silent = false;
  uint32_t acknowledged = 0;
  // The status follows the rest of the zone, programmed unpaced (on USB the
  // whole of a small device).
  const uint32_t finalWait =
      WorkWait(e, program_wait::kPage, PageWorkBytes(e, pages, pages), st.Timings.programByteUs);
  for (uint32_t i = 0; i < pages; ++i) {
    if (AbortOrGoOn(e)) {
      failed = aborted = true;
      break;
    }
    st.ErrorAddress = e.PageAddress(i);
    e.DrawCounter(dc, st.ErrorAddress);
    e.ShowProgress(dialog);
    const uint32_t wait = WorkWait(e, program_wait::kPage, PageWorkBytes(e, i, pages), st.Timings.programByteUs);
    const uint16_t reply = link.ReceiveByte(wait, AfterPage(e, i, pages, program_wait::kPage, finalWait));
    if (reply != kByte0) {
      failed = true;
      silent = reply == 0 && !link.Owes();
      break;
    }
    ++acknowledged;
    ++st.ProgressCount;
  }
  // After a page that did not answer in the time its work can take, no work
  // is left that a status would follow: a programmer merely late answers the
  // page first. The status gets a final status's count, so that one that
  // stopped answering is reported as soon as the page's bound allows.
  const uint16_t r = link.ReceiveByte(silent ? program_wait::kFinal : finalWait);
  if (aborted) {
    link.MarkSpoiled();
    return 1;
  }
  if (!(r & 0x100)) {
    st.LinkStatus = kStatusNoPack;  // a time-out: ErrorAddress is not where it stopped
    link.MarkSpoiled();
    return 1;
  }
  if ((r & 0xFF) != 0) {
    failed = true;
    if (e.ReadErrorAddress(st.ErrorAddress) != 0) return 1;
  }
  // A programmer that counts addresses in 16 bits for a device larger than
  // its internal buffer may leave register 24 at 0: bits 16 and 17 come from
  // the page the run reached (for a zone from 0, the page counter's bits 8
  // and 9). An OR keeps an address whose register 24 was filled.
  const DeviceTypeRecord* device = ops.CurrentDevice();
  if (device && device->bufferKind == 0) {
    const uint32_t reached = pages == 0 ? ops.DeviceStart : e.PageAddress(std::min(acknowledged, pages - 1));
    st.ErrorAddress |= reached & 0x30000;
  }
  if (!failed) st.ErrorAddress = ops.DeviceEnd;
  e.DrawCounter(dc, st.ErrorAddress);
  return failed ? 1 : 0;
}

int ProgramFromBufferPasses(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  LinkState& st = e.State();
  OpsState& ops = e.Ops();
  ProgrammerLink& link = e.Link();
  st.ErrorAddress = 0;
  const uint8_t code = ops.ByteSelect == 2 ? OP_PROGRAM_EVEN : ops.ByteSelect == 4 ? OP_PROGRAM_ODD : OP_PROGRAM;
  if (!e.Admissible()) return 1;
  if (e.Open(code, true) != 0) return 1;
  bool failed = false, aborted = false, silent = false;
  for (int pass = 1;; ++pass) {
    // The replies whose value is not looked at must still come: a byte that
    // comes late would be taken for the next one (a pass status of 0).
    const uint32_t pages = e.SmallPageCount();
    // Its abort is the byte 1 twice. Without pages it works the zone, awaits
    // the end of the pass and goes on as after a last page (below).
    const AfterReply toPages = pages > 0 ? AfterReply::Answered(2, link.WaitMs(program_wait::kFinal))
                                         : AfterReply::Answered(2, link.WaitMs(PassStatusWait(e, pages)), 2);
    link.SendByte(0);
    if (!(link.ReceiveByte(program_wait::kFinal, toPages) & 0x100)) failed = true;
    e.DrawCounter(dc, ops.DeviceStart);
    st.ProgressCount = 0;
    st.ProgressTotal = static_cast<int32_t>(pages);
    e.ShowProgress(dialog);
    for (uint32_t i = 0; i < pages; ++i) {
      if (e.EscDown()) {
        link.SendByte(1);
        link.SendByte(1);
        st.LinkStatus = kStatusAborted;
        failed = aborted = true;
        break;
      }
      link.SendByte(0);
      st.ErrorAddress = e.SmallPageAddress(i);
      e.DrawCounter(dc, st.ErrorAddress);
      e.ShowProgress(dialog);
      // After the last page it awaits the end of the pass, works the rest of
      // the zone and sends its pass status, which the abort byte answers
      // with its final status.
      const AfterReply then =
          i + 1 < pages ? AfterReply::Answered(2, link.WaitMs(program_wait::kFinal))
                        : AfterReply::Answered(2, link.WaitMs(PassStatusWait(e, pages)), 2);
      const uint32_t wait =
          WorkWait(e, program_wait::kPassPage, PageWorkBytes(e, i, pages, true), st.Timings.programByteUs);
      const uint16_t reply = link.ReceiveByte(wait, then);
      if (reply != kByte0) failed = true;
      if (reply == 0 && !link.Owes()) silent = true;
      // A failure ends this and every later page loop after its first page.
      if (failed) break;
      ++st.ProgressCount;
    }
    if (aborted) break;
    link.SendByte(0);
    // The pass status follows the zone past the last page, programmed
    // unpaced; after a page that did not answer only a status's count (as in
    // ProgramFromBuffer).
    const uint32_t statusWait = silent ? program_wait::kFinal : PassStatusWait(e, pages);
    // After it, the PC's byte: the abort byte brings the final status.
    const uint16_t reply = link.ReceiveByte(statusWait, AfterReply::Answered(1, link.WaitMs(program_wait::kFinal)));
    if (!(reply & 0x100)) failed = true;  // ends the passes as a status 0 does, failed
    const uint8_t status = static_cast<uint8_t>(reply);
    if (status == 0 || status == 2) {
      link.SendByte(1);
      break;
    }
    if (pass >= 10) {
      if (!failed) link.SendByte(1);
      break;
    }
  }
  st.ProgressCount = st.ProgressTotal;
  e.ShowProgress(dialog);
  return FinishWorker(e, dc, kProgramFinish, failed, aborted);
}

int ProgramFromBufferVerified(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  LinkState& st = e.State();
  OpsState& ops = e.Ops();
  ProgrammerLink& link = e.Link();
  st.ErrorAddress = 0;
  if (!e.Admissible()) return 1;
  if (e.Open(OP_PROGRAM, true) != 0) return 1;
  const uint32_t pages = e.SmallPageCount();

  const LinkTimings& t = st.Timings;
  // Page i's work (i == pages: the zone past the last page) at usPerByte.
  auto pageWait = [&](uint32_t i, uint32_t usPerByte) {
    return WorkWait(e, program_wait::kPassPage, PageWorkBytes(e, i, pages, true), usPerByte);
  };
  // silent: a page did not answer in the time its work can take; nothing
  // then follows that the byte would wait for (as in ProgramFromBuffer).
  auto failureExit = [&](bool silent = false) {
    link.ReceiveByte(silent ? program_wait::kFinal : program_wait::kPage);
    const char* maker = ManufacturerName(ops.SelectedMfr);
    if (maker && std::strcmp(maker, "HYNIX") == 0 && ops.SelectedType[ops.SelectedMfr] == 23) {
      // A read that fails after ESC must not hide the abort from the dialog.
      const int32_t status = st.LinkStatus;
      e.ReadErrorAddress(st.ErrorAddress);
      if (status == kStatusAborted) st.LinkStatus = status;
    }
    if (st.LinkStatus == kStatusAborted) link.MarkSpoiled();
    return 1;
  };
  // What follows a reply of the cycles, for the settle after a wait the user
  // ended. After a program pass's reply (0xAA) it awaits the 'U', then a
  // check handshake, then, the check failed, the next cycle's handshake:
  // three abort bytes end it and its final status follows; in the fourth
  // cycle the failed check ends it, at the second. A check page's reply is
  // followed by the next check handshake, then the next cycle's: two (one
  // in the fourth cycle). After the closing check's last page it checks the
  // rest of the zone, sends its pass reply and awaits the 'U' (the abort
  // byte stands for it), then its final status; after an earlier closing
  // page the abort byte ends the check, and the pass reply follows the rest
  // of the zone's check.
  const uint32_t statusMs = link.WaitMs(program_wait::kPage);
  int cycle = 1;
  // `aborts` up to the next cycle's first handshake; the fourth cycle has
  // none, its failed check ends it.
  auto toNextCycle = [&](uint8_t aborts) {
    return AfterReply::Answered(static_cast<uint8_t>(cycle < 4 ? aborts : aborts - 1), statusMs);
  };
  // Without pages the check passes at once, and the closing check's pass
  // reply follows the zone's check: it takes the 'U' and, after that reply,
  // the closing 'U', then sends its final status.
  auto afterPassReply = [&] {
    if (pages == 0) return AfterReply::Answered(2, SumMs(link.WaitMs(pageWait(pages, t.readByteUs)), statusMs), 2);
    return toNextCycle(3);
  };
  auto afterCheck = [&](uint32_t j, bool closing) {
    if (!closing) return toNextCycle(2);
    if (j + 1 < pages) {
      const uint64_t rest = uint64_t{ops.DeviceEnd} - e.SmallPageAddress(j + 1) + 1;
      return AfterReply::Answered(1, link.WaitMs(WorkWait(e, program_wait::kPassPage, rest, t.readByteUs)));
    }
    AfterReply then = AfterReply::Answered(1, statusMs);
    then.moreBytes = 1;
    then.moreMs = link.WaitMs(pageWait(pages, t.readByteUs));
    return then;
  };
  // One check pass; true when every page answered 0. `goOn`: a failed page
  // does not end the pass.
  auto checkPass = [&](bool goOn) {
    bool ok = true;
    for (uint32_t j = 0; j < pages; ++j) {
      if (AbortOrGoOn(e)) return false;
      st.ErrorAddress = (j & 0xFF) << 8;
      e.DrawCounter(dc, st.ErrorAddress, "  ");
      if (link.ReceiveByte(pageWait(j, t.readByteUs), afterCheck(j, goOn)) != kByte0) {
        ok = false;
        if (!goOn) return false;
      }
    }
    return ok;
  };

  bool checked = false;
  for (; cycle <= 4 && !checked; ++cycle) {
    for (uint32_t i = 0; i < pages; ++i) {
      if (AbortOrGoOn(e)) return failureExit();
      st.ErrorAddress = e.SmallPageAddress(i);
      e.DrawCounter(dc, st.ErrorAddress);
      st.ProgressCount = 0;
      st.ProgressTotal = static_cast<int32_t>(ops.DeviceEnd - ops.DeviceStart + 1);
      e.ShowProgress(dialog);
      // After the last page the rest of the zone is programmed and the pass
      // reply sent before it awaits the PC's 'U'.
      AfterReply then = afterPassReply();
      if (i + 1 < pages) {
        then = AfterReply::Answered(1, link.WaitMs(program_wait::kPage));
      } else {
        then.moreBytes = 1;
        then.moreMs = link.WaitMs(pageWait(pages, t.programByteUs));
      }
      if (!(link.ReceiveByte(pageWait(i, t.programByteUs), then) & 0x100)) return failureExit(!link.Owes());
    }
    const uint16_t passReply = link.ReceiveByte(pageWait(pages, t.programByteUs), afterPassReply());
    link.SendByte('U');
    if (passReply != 0x1AA) {
      link.MarkSpoiled();
      return 1;
    }
    checked = checkPass(false);
    if (!checked && cycle == 4) return failureExit();
  }
  const bool closingOk = checkPass(true);
  // After the closing pass reply: the 'U' (the abort byte stands for it),
  // then the final status.
  const uint16_t passReply = link.ReceiveByte(pageWait(pages, t.readByteUs), AfterReply::Answered(1, statusMs));
  link.SendByte('U');
  if (passReply != 0x1AA || !closingOk) {
    if (passReply != 0x1AA || st.LinkStatus == kStatusAborted) link.MarkSpoiled();
    return 1;
  }
  if (link.ReceiveByte(program_wait::kPage) != kByte0) return 1;
  st.ErrorAddress = ops.DeviceEnd;
  e.DrawCounter(dc, st.ErrorAddress);
  return 0;
}

namespace {

int ProgramStream(OperationEngine& e, ProgressTarget* dialog, CounterField* dc, StreamLink kind) {
  LinkState& st = e.State();
  OpsState& ops = e.Ops();
  ProgrammerLink& link = e.Link();
  st.ErrorAddress = 0;
  if (!e.Admissible()) return 1;
  if (e.Open(OP_PROGRAM_STREAM, kind != StreamLink::Com) != 0) return 1;
  e.DrawCounter(dc, ops.DeviceStart);
  StartAddressProgress(e, dialog);
  const uint32_t mark = ExchangeMask(kind);
  const LinkTimings& t = st.Timings;
  const uint32_t workMs = StreamWorkMs(e, kind, t.programByteUs);
  // On COM every byte is acknowledged once it is programmed.
  const bool acknowledged = kind == StreamLink::Com;
  const uint32_t byteWait = WorkWait(e, program_wait::kStreamByte, 1, t.programByteUs);
  StreamOut out(e, kind, workMs, t.programByteUs);
  bool failed = false, aborted = false, untaken = false;
  StreamSince since;
  uint32_t exchangeWait = 0;
  for (uint64_t a64 = ops.DeviceStart; a64 <= ops.DeviceEnd; ++a64) {
    const uint32_t a = static_cast<uint32_t>(a64);
    since.Starting();
    if (!out.Put(a, e.PcByte(a - ops.DeviceStart))) {
      failed = untaken = true;
      break;
    }
    since.Taken();
    st.ErrorAddress = a;
    if ((a & mark) == 0) {
      e.DrawCounter(dc, a);
      e.ShowProgress(dialog);
    }
    // After a byte's acknowledgement the programmer takes the handshake
    // where one is due, else the next byte.
    if (kind == StreamLink::Com &&
        link.ReceiveByte(byteWait,
                         (a & mark) == mark ? AfterReply::Answered(1, link.WaitMs(program_wait::kFinal))
                                            : AfterStreamReply(e, a, false, program_wait::kFinal)) != kByte0)
      failed = true;
    if ((a & mark) == mark) {
      exchangeWait = StreamExchangeWait(e, kind, acknowledged, program_wait::kStreamByte, since, t.programByteUs);
      since.Reset();
      if (AbortOrGoOn(e, workMs, t.programByteUs))
        failed = aborted = true;
      else if (link.ReceiveByte(exchangeWait, AfterStreamReply(e, a, false, program_wait::kFinal)) != kByte0)
        failed = true;
    }
    if (failed) break;
    ++st.ProgressCount;
  }
  st.ProgressCount = st.ProgressTotal;
  e.ShowProgress(dialog);
  FinishRule finish = kProgramFinish;
  // A programmer that did not take a byte in the time a page's work can take
  // works on nothing a status would follow: the status gets its count.
  if (!untaken) finish.wait = StreamFinalWait(e, kind, acknowledged, finish.wait, since, t.programByteUs);
  // After the abort byte the status follows the work on what the programmer
  // holds, as the exchange's answer would have: a programmer may take a page
  // and the handshake behind it before it programs the page.
  if (aborted) finish.wait = std::max(finish.wait, exchangeWait);
  return FinishWorker(e, dc, finish, failed, aborted);
}

}  // namespace

int ProgramStreamCom(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  return ProgramStream(e, dialog, dc, StreamLink::Com);
}

int ProgramStreamLpt(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  return ProgramStream(e, dialog, dc, StreamLink::Lpt);
}

int ProgramStreamUsb(OperationEngine& e, ProgressTarget* dialog, CounterField* dc) {
  return ProgramStream(e, dialog, dc, StreamLink::Usb);
}

int ProgramBlockOp(OperationEngine& e, uint8_t block) {
  const uint32_t wait = WorkWait(e, program_wait::kPage, DeviceBytes(e), e.State().Timings.programByteUs);
  return BlockExchange(e, OP_PROGRAM_STREAM, block, wait);
}

}  // namespace zolvek
