// The programmer link: the three byte primitives every exchange uses, each
// served by the transport of LinkKind (2 USB, 1 LPT, anything else COM),
// and the pause Delay.
//
// A reply answers its own command: after an exchange that failed (a reply
// that did not come, a byte that could not be sent, a prompt that was not
// answered, or one the caller marks spoiled, such as an operation ended on
// the abort byte) the next SendCommand first waits until the line has been
// quiet for one reply time (see LinkTimings) and purges the input, so that a
// late byte is never read as the answer to the next "AT". Before every "AT"
// whatever input is waiting is dropped as well: the programmer never speaks
// unasked.
//
// A wait the user ended (BetweenPasses said so: ESC) is not a time-out. The
// programmer is alive and still at work on what the wait was for, so the
// link keeps what it still owes (Owed): the reply it was awaited for, due by
// the end of the abandoned wait, and whatever the caller said follows it
// (AfterReply): more bytes it sends unasked, the PC's go-on/abort byte it
// then waits for (answered with the abort byte 1, so that it ends its
// operation) and the final status that then comes. Such a wait sets
// LinkStatus 5 (kStatusAborted) and counts in UserEnds. From then on
// nothing reaches the programmer until the debt is settled: every send and
// receive fails at once, sending nothing, and counts as the user's too, and
// the next command settles it first (Settle): it takes the owed bytes
// within their bound, answers the abort byte and takes the final status,
// then waits for quiet and purges as after any failed exchange, and goes on.
// A bound spent (a programmer that died meanwhile) ends the settle as a
// failure would; ESC ends it too, as "USER Terminated" again (SendCommand
// gives 5), and the debt stays for the next command. An abort byte the
// programmer does not take is offered again until it takes it or its time
// for it is spent (a debt never ends because a byte could not be sent).
// An ESC pressed while a command waits for that earlier work ends the
// command even when the work ends within ESC's grace (EndAsked): the
// command gives 5 and sends nothing of its own, and every exchange after it
// is refused as the user's until the press is over (the handler is back in
// its loop, or another operation starts). A periodic poll
// settles without waiting (TrySettle): it takes only what has come, and
// sends nothing else while a debt or its quiet is pending.
// A send the user ended owes no reply but the time the programmer may still
// spend on what it holds, at the pace of the operation that sent it (the
// send's bound; on USB also what it and its USB chip hold, usbHeldBytes).
// The settle ends that wait as soon as the link shows the programmer is done
// with it: on LPT when it shows ready (on USB nothing shows it: the
// transmit queue's count leaves out what the USB chip and the programmer
// hold). While a command waits for earlier work (what is owed, then the
// quiet after it), SettleWaits says so (true, then false), so that the
// window can tell the user why. A programmer left in the middle of a
// stream then awaits data the PC no longer sends, as after any exchange
// left halfway, and gives the command up; so the quiet before the next
// prompt after a wait the user ended is always the longest (quietMaxMs).
// The prompt framing itself is short and never ended by the user: a
// programmer that answered "AT" must get its command letter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "programmer/link/com_transport.h"
#include "programmer/link/link_state.h"
#include "programmer/link/lpt_transport.h"
#include "programmer/link/usb_transport.h"

namespace zolvek {

// Pauses at least ms milliseconds on the current clock.
void Delay(uint16_t ms);

// What the programmer does once it has sent the reply that a wait is for, as
// far as the settle after a wait the user ended must follow it. The default:
// nothing more (it is back at its prompt, or awaits data).
struct AfterReply {
  uint32_t moreBytes = 0;  // it goes on to send this many bytes unasked...
  uint32_t moreMs = 0;  // ...within this long after the wait's end
  uint8_t aborts = 0;  // then awaits the PC's go-on/abort byte, this many times
  bool status = false;  // then sends its final status...
  uint32_t statusMs = 0;  // ...within this long of the byte before
  uint8_t statuses = 1;  // ...in this many bytes (a pass status, then the final one)
  // A handshake: it waits for the PC's byte (answered with `aborts` abort
  // bytes), then sends its final status within statusMs.
  static AfterReply Answered(uint8_t aborts, uint32_t statusMs, uint8_t statuses = 1) {
    return {0, 0, aborts, true, statusMs, statuses};
  }
  // One more byte, the final status, within statusMs of the reply.
  static AfterReply ThenStatus(uint32_t statusMs) { return {0, 0, 0, true, statusMs, 1}; }
};

class ProgrammerLink {
public:
  explicit ProgrammerLink(LinkState& state, SerialOpener opener = OpenSystemSerial);

  LinkState& State() { return state_; }
  ComTransport& Com() { return com_; }
  LptTransport& Lpt() { return lpt_; }
  UsbTransport& Usb() { return usb_; }
  bool IsUsb() const { return state_.LinkKind == kLinkUsb; }

  // 1 sent / 0 not. workMs: how long the programmer may still be at work on
  // what it took before it takes this byte (a stream's data and the
  // handshake after it); the send waits that much beyond the link's own
  // bound (LPT: ready withheld; USB: the transmit queue empties only as it
  // takes bytes). A COM send does not wait. usPerByte: the pace at which it
  // works through what it holds, for the settle after a send the user ended
  // (0: programByteUs, the slowest).
  int SendByte(uint8_t byte, uint32_t workMs = 0, uint32_t usPerByte = 0);
  // 0x100 | byte, or 0 when none came within waitCount + 1 passes (or the
  // user ended the wait: `then` is what the programmer does after the byte).
  uint16_t ReceiveByte(uint32_t waitCount, const AfterReply& then = {});
  // The debt a wait the user ended left is settled first (a settle the user
  // ends gives 5, kStatusAborted); then "AT", the answer 'O', the code: 0, or
  // the framing status (1 COM port not open, 2 no prompt answer, 3 the code
  // not sent).
  int SendCommand(uint8_t code);
  // USB blocks (0 done / 1 failed); on other links 1 at once. workMs and
  // usPerByte: as for SendByte; for a block read, the time the programmer
  // may take to produce it from the chip (a read stream).
  int WriteBlock(const uint8_t* buffer, std::size_t n, uint32_t workMs = 0, uint32_t usPerByte = 0);
  int ReadBlock(uint8_t* buffer, std::size_t n, const AfterReply& then = {}, uint32_t workMs = 0);

  // --- Waits the user ended ---
  // The programmer still owes what such a wait was for, or the settle's
  // quiet is still to come: a poll sends nothing.
  bool Owes() const { return owed_.active || settling_; }
  // An ESC ended a command while it waited for earlier work, and the press
  // is not over: every exchange is refused as the user's.
  bool UserEndStands();
  // Settles without waiting: takes what has come, answers the abort byte
  // when its turn has come, and purges once the line has been quiet for the
  // quiet time. True when nothing is owed any more and the line is clear.
  bool TrySettle();
  // How many waits the user has ended (and exchanges refused for a debt).
  uint32_t UserEnds() const { return userEnds_; }
  void Delay(uint16_t ms) { zolvek::Delay(ms); }

  // Closes every link, whatever LinkKind is: the COM port, the parallel port
  // (left idle) and the USB device; before a change of link and at exit.
  void CloseAll();

  // The exchange went wrong: the next command waits for quiet and purges.
  void MarkSpoiled() { Spoil(state_.Timings.quietMs); }
  bool Spoiled() const { return quietMs_ != 0; }
  // How long the next command will wait for quiet (0: not spoiled).
  uint32_t QuietMs() const { return quietMs_; }
  // The time ReceiveByte(waitCount) may take on the current link.
  uint32_t WaitMs(uint32_t waitCount) const;
  // The time ReadBlock may take for a block whose reading takes workMs: the
  // link's block time and the work, in whole passes.
  uint32_t BlockWaitMs(uint32_t workMs) const;
  // The wait count that lasts at least ms on the current link, and never
  // less than atLeast.
  uint32_t WaitCovering(uint64_t ms, uint32_t atLeast = 0) const;

private:
  // What the programmer still owes after a wait the user ended, in the
  // order it comes.
  struct Owed {
    bool active = false;
    uint32_t bytes = 0;  // reply bytes still to come...
    uint32_t dueTick = 0;  // ...by this tick
    uint8_t aborts = 0;  // then the abort byte, this many times
    bool status = false;  // then the final status...
    uint32_t statusMs = 0;  // ...within this long
    uint8_t statuses = 1;  // ...in this many bytes
    bool busy = false;  // (a send) at work until dueTick, then ready
    bool abortTimed = false;  // dueTick bounds the abort byte's taking
  };
  // The result of Settle when it may not wait and the debt stands.
  static constexpr int kStillOwed = -1;

  void Spoil(uint32_t replyMs);
  void Resynchronise();
  // A wait began at `began` of `waitMs` ended by the user, with `bytes`
  // owed and `then` after them; LinkStatus 5.
  void Owe(uint32_t began, uint32_t waitMs, uint32_t bytes, const AfterReply& then, bool busy = false);
  // The settle's wait for a programmer at work on what a send left it: true
  // when it is done or the bound is spent, false when it may not wait and must.
  bool SettleBusy(bool wait, int& status);
  // An exchange asked for while a debt stands: refused, as the user's.
  void Refuse();
  // The front end's EndAsked (false when none is hooked).
  bool EndAsked() const;
  // Whether an exchange must be refused now (a debt, or the user's end).
  bool Refused();
  // The settle before a command, said while it waits: 0, or kStatusAborted
  // when the user ended it (or asked to while it waited).
  int SettleForCommand();
  // The abort byte once (held from the user); 1 sent. A poll sends it only
  // where the programmer shows it takes it.
  int SendAbortByte(bool wait);
  // Works the debt off: 0 settled (or its bound spent), kStatusAborted when
  // the user ended the wait, kStillOwed when it may not wait and must.
  int Settle(bool wait);
  // One byte within ms (0: only one already there); 0 when none.
  uint16_t TakeWithin(uint32_t ms, bool wait);
  // A send's wait on the current link (with its workMs); how long a
  // programmer may still be at work on what it holds after a send the user
  // ended.
  uint32_t SendBoundMs(uint32_t workMs) const;
  uint32_t BusyBoundMs(uint32_t workMs, uint32_t usPerByte) const;
  uint32_t PaceOr(uint32_t usPerByte) const { return usPerByte ? usPerByte : state_.Timings.programByteUs; }

  LinkState& state_;
  ComTransport com_;
  LptTransport lpt_;
  UsbTransport usb_;
  uint32_t quietMs_ = 0;
  Owed owed_;
  bool settling_ = false;  // the owed bytes came; the quiet is still to come
  bool userEnd_ = false;  // see UserEndStands
  uint32_t lastInputTick_ = 0;
  uint32_t userEnds_ = 0;
};

}  // namespace zolvek
