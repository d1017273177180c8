// The mechanics the device-operation workers share: the abort point of a data
// loop, the progress over the Target Zone, the byte stream to and from the
// programmer on each link, and the final status after the data phase.
//
// Only the mechanics live here. Which bytes a worker sends, which replies it
// waits for, where it polls ESC and when it fetches the error address stay in
// the worker, or are named by it in the arguments below.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "programmer/ops/operation_engine.h"

namespace zolvek {

// The link a stream worker runs on.
enum class StreamLink { Com, Lpt, Usb };

// The addresses at which a stream draws the counter (address & mask == 0)
// and exchanges a handshake (address & mask == mask): every 64 KB on USB,
// every 256 addresses otherwise.
inline uint32_t ExchangeMask(StreamLink kind) { return kind == StreamLink::Usb ? 0xFFFF : 0xFF; }

// An abort point: with ESC down sends the abort byte 1 and sets LinkStatus
// kStatusAborted (true); otherwise sends 0 to go on (false). workMs: how long
// the programmer may still work on what it took before it takes the byte,
// at usPerByte (ProgrammerLink::SendByte).
bool AbortOrGoOn(OperationEngine& e, uint32_t workMs = 0, uint32_t usPerByte = 0);

// ProgressTotal := the Target Zone's size, ProgressCount := 0, shown.
void StartAddressProgress(OperationEngine& e, ProgressTarget* dialog);

// Pages of the programmer-buffer workers: DeviceStart drawn, ProgressTotal
// := the page count, ProgressCount := 0. Returns the page count.
uint32_t StartPages(OperationEngine& e, CounterField* dc);

// The bytes a worker streams to the programmer: one at a time on COM and
// LPT; on USB gathered and written as a block at every 256-address boundary
// and at DeviceEnd.
// A byte (a USB block) may wait workMs for the programmer to take it: it
// works on the bytes before it at the chip's pace, usPerByte (StreamWorkMs).
class StreamOut {
public:
  StreamOut(OperationEngine& e, StreamLink kind, uint32_t workMs, uint32_t usPerByte)
      : e_(e), kind_(kind), workMs_(workMs), usPerByte_(usPerByte) {}
  // False when a byte (a USB block) could not be sent: the stream ends
  // there, since a link that refuses one byte refuses the next after the
  // same wait.
  bool Put(uint32_t address, uint8_t byte);

private:
  OperationEngine& e_;
  StreamLink kind_;
  uint32_t workMs_;
  uint32_t usPerByte_;
  std::array<uint8_t, 256> block_{};
  std::size_t held_ = 0;
};

// How a stream from the programmer ended.
struct StreamInEnd {
  bool ended = false;  // no reply on COM: the worker has ended, with 1
  bool failed = false;
  bool aborted = false;
  uint32_t reached = 0;  // the last address reached, at most DeviceEnd
};

// After the operate command: shows the progress from 0 and DeviceStart in the
// counter, then brings DeviceStart..DeviceEnd over the link and hands each
// byte to `take` with its address. COM asks for each byte with ESC polled
// before each; a missing reply sends the abort byte, marks the link spoiled
// and leaves ErrorAddress at the address (ended). LPT asks for each byte and
// after every 256 addresses polls ESC and sends 1 on abort or failure, else
// 0 and takes the reply (one that does not come fails the run, so that it
// is never taken for a byte); a request that cannot be sent ends the stream
// failed, and after a missing byte the page's later replies get one pass
// each. USB reads blocks up to each 256-address boundary and
// exchanges after every 64 KB; a block may take its bytes' reading.
// `wait` is the reply wait.
StreamInEnd StreamIn(OperationEngine& e, ProgressTarget* dialog, CounterField* dc, StreamLink kind, uint32_t wait,
                     const std::function<void(uint32_t address, uint8_t byte)>& take);

// Bytes of the Target Zone that the programmer works through unpaced before
// the reply to page i of a programmer-buffer worker (i < pages), or before
// its final status (i == pages): up to 64 KB a page on USB, 256 bytes
// otherwise (and on every link with smallPages, the pass workers'), and the
// whole zone when there are no pages.
uint64_t PageWorkBytes(OperationEngine& e, uint32_t i, uint32_t pages, bool smallPages = false);

// What the programmer does after its reply to page i of `pages` (for the
// settle after a wait the user ended): before the last page it waits for the
// PC's handshake, `aborts` abort bytes end it and its final status follows
// within abortWait; after the last page the final status follows the rest of
// the zone, within tailWait. Wait counts.
AfterReply AfterPage(OperationEngine& e, uint32_t i, uint32_t pages, uint32_t abortWait, uint32_t tailWait,
                     uint8_t aborts = 1);

// What the programmer does after a reply of a stream at address a that it
// follows with its final status at DeviceEnd (within finalWait): before
// that, with `answered`, it waits for the PC's next request or handshake
// (the abort byte ends it); without, it waits for data the PC no longer
// sends (nothing to settle but the reply).
AfterReply AfterStreamReply(OperationEngine& e, uint32_t a, bool answered, uint32_t finalWait);

// The bytes of the current device (of the Target Zone when none is
// selected): the most that one named block, or an erase, covers.
uint64_t DeviceBytes(OperationEngine& e);

// The reply wait for such work: the worker's own wait, or longer when
// `bytes` at usPerByte (LinkTimings' readByteUs or programByteUs) and the
// answer's way back take longer on the link in use.
uint32_t WorkWait(OperationEngine& e, uint32_t wait, uint64_t bytes, uint32_t usPerByte);

// How long the programmer may work on a stream's bytes before it takes the
// next one, or the handshake after them: a page of them (pageBytes) at
// usPerByte, for a programmer that takes a page before it works on it; on
// COM nothing (a send does not wait).
uint32_t StreamWorkMs(OperationEngine& e, StreamLink kind, uint32_t usPerByte);

// What a stream to the programmer has handed over since its last exchange:
// how many bytes, and when the first of them went out.
class StreamSince {
public:
  // Before a byte is handed over.
  void Starting() {
    if (bytes_ == 0) began_ = platform::CurrentClock().Tick();
  }
  void Taken() { ++bytes_; }
  void Reset() { bytes_ = 0; }
  uint64_t Bytes() const { return bytes_; }
  uint32_t ElapsedMs() const { return bytes_ ? platform::ElapsedSince(began_) : 0; }

private:
  uint64_t bytes_ = 0;
  uint32_t began_ = 0;
};

// Bytes of a stream to the programmer that it may not have worked through
// yet when the PC starts to wait for a reply, `sinceExchange` bytes after
// the last exchange: none where it acknowledges every byte (`acknowledged`,
// a COM program); all of them where the PC writes ahead (a COM verify); on
// LPT up to a page (pageBytes): the ready line lets one byte at a time
// through, but a programmer may take a page and the handshake behind it
// before it works on the page; on USB what its USB chip holds
// (usbChipBytes) once the transmit queue has emptied, as a send waits for
// it to (`queueEmptied`), else also the last block written (usbHeldBytes).
uint64_t BytesAhead(OperationEngine& e, StreamLink kind, bool acknowledged, uint64_t sinceExchange,
                    bool queueEmptied);

// The reply to a stream's exchange, and its final status (after the last
// byte, or after the abort byte at an exchange), for what was handed over
// since the exchange before: the worker's own wait, or the work on the
// bytes ahead (BytesAhead) at usPerByte when that takes longer. On LPT a
// programmer that works each byte as it takes it has done that work while
// the bytes went out, one that takes the page first does it after: the page's
// work is counted from its first byte, and at least the last byte's remains.
uint32_t StreamExchangeWait(OperationEngine& e, StreamLink kind, bool acknowledged, uint32_t wait,
                            const StreamSince& since, uint32_t usPerByte);
uint32_t StreamFinalWait(OperationEngine& e, StreamLink kind, bool acknowledged, uint32_t wait,
                         const StreamSince& since, uint32_t usPerByte);

// One block named to the programmer: the operate command and the code (with
// the offset), the parameter pause, the block byte, and the status awaited
// for `wait`; after a status other than 0 the programmer's error address.
// The status byte (0 success), 1 when the command could not be framed or no
// status came.
int BlockExchange(OperationEngine& e, uint8_t code, uint8_t block, uint32_t wait);

// The final status after a worker's data phase, as each worker names it.
struct FinishRule {
  uint32_t wait = 0;  // for the status byte
  // What a status other than 0 does about the programmer's error address:
  // Keep the address reached, Fetch it (a failed fetch changes nothing) or
  // FetchOrEnd (a failed fetch ends with 1 and no counter drawn).
  enum class ErrorAddress { Keep, Fetch, FetchOrEnd } errorAddress = ErrorAddress::Keep;
  bool drawOnAbort = false;  // draw ErrorAddress after an abort
  // A status that does not come sets LinkStatus kStatusNoPack ("Time out !"),
  // for a worker whose ErrorAddress holds no address reached.
  bool noReplyTimesOut = false;
};

// Takes the status byte. After an abort marks the link spoiled and returns 1;
// without reply 1 with the link spoiled; a status other than 0 fails; success puts DeviceEnd in
// ErrorAddress. Draws ErrorAddress and returns 0 or 1.
int FinishWorker(OperationEngine& e, CounterField* dc, const FinishRule& rule, bool failed, bool aborted);

}  // namespace zolvek
