// The programmer link's state: the link settings, the flags through which the
// rest of the program knows what the programmer holds, the status of the last
// command and the progress figures. The application owns one; tests make a
// fresh one each. Names are the program's own, so every layer reads alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "programmer/link/wait_lines.h"

namespace zolvek {

// LinkKind values; every other value is served by the COM transport.
inline constexpr int32_t kLinkCom = 0;
inline constexpr int32_t kLinkLpt = 1;
inline constexpr int32_t kLinkUsb = 2;

// LinkStatus values.
inline constexpr int32_t kStatusOk = 0;
inline constexpr int32_t kStatusPortClosed = 1;
inline constexpr int32_t kStatusNoPrompt = 2;
inline constexpr int32_t kStatusNotSent = 3;
inline constexpr int32_t kStatusAborted = 5;
inline constexpr int32_t kStatusWrongPack = 6;
inline constexpr int32_t kStatusNoPack = 7;

// How long the link waits. A reply wait w (ReceiveByte's count) allows w + 1
// passes; a pass is one attempt of at most the link's pass time. The times
// are chosen so that a live programmer's slowest answer fits while a dead
// link is found within seconds (the prompt is every command's first
// exchange, so a dead link fails there):
// - The prompt answer 'O' gets promptMs on every link (on LPT and USB as the
//   passes that cover it). A programmer that has just taken a long upload
//   into its buffer answers "AT" tens of milliseconds late; a shorter window
//   would purge and send "AT" again, which it would take for the command
//   letter.
// - COM: a pass of 10 ms. At 9600 baud a byte takes about 1 ms and a
//   USB-serial adapter may hold a byte up to 16 ms, so an echo (wait 6,
//   70 ms) and a register read (wait 15, 160 ms) have several times what
//   they need. A rate search on a dead line (five rates, each probe after a
//   failed one waiting for quiet first) ends in under 5 s.
// - LPT: a pass of 10 ms of pin polling; the handshake costs microseconds. A
//   byte is handed over only while the programmer shows ready (pin 15):
//   lptSendMs, 1 s, outside a stream.
// - USB: a pass of 20 ms, beyond the 16 ms that the USB chip may hold a short
//   answer; usbSendMs, 1 s, for the transmit queue to empty outside a
//   stream, and usbBlockMs, 2 s, for a block of up to 256 bytes from the
//   programmer's memory to come back whole.
// - The chip's pace. Every wait that covers work on the chip is sized for
//   programByteUs a byte programmed and readByteUs a byte read, blank-checked
//   or verified, plus wireMs (20 ms) for the answer's way back, and never for
//   less than its own count:
//   - programByteUs, 100 ms: twice the 50 ms programming pulse of the
//     default device's kind (8751H and the EPROMs like it), and the worst
//     case of the adaptive algorithms (25 pulses of 1 ms, then 3 of 25 ms).
//   - readByteUs, 4 ms: twice the 2 ms a byte that a serially read chip on
//     a slow clock was seen to take, eight times its usual 0.5 ms.
// - Work with a handshake after every page of pageBytes (256: the pages of
//   a programmer-held buffer on COM and LPT, and always for the workers that
//   program in passes or in cycles): a page programmed 25.62 s (its count,
//   555, gives 5.56 s), read or checked 1.04 s. A programmer that stops
//   answering is reported when the page's bound runs out: after a page that
//   did not answer no work is left that a status would follow, so the final
//   status then gets only a final status's count (0.56 s), and the run
//   fails within 30 s.
// - Work without a handshake, awaited whole:
//   - a page of a programmer-held buffer on USB, 64 KB: 6554 s programmed
//     (1 h 49 min), 262 s read;
//   - on USB the whole of a device of 64 KB or less, which runs with no page
//     handshake: the default device's 4 KB 410 s programmed, 16.4 s read; a
//     64 KB device 6554 s and 262 s;
//   - one named block (program, blank check or verify of a block), taken as
//     the whole device, the most a block can be.
// - Streams from PcBuffer. On COM a program acknowledges every byte (wait
//   185, 1.86 s, for one byte's 100 ms). Elsewhere the programmer holds
//   bytes back while it works: a send waits its link's 1 s and a page's work
//   more (the last 256 bytes, 25.6 s programmed, 1.02 s checked), for a
//   programmer that takes a page before it programs it; on LPT the ready
//   line then lets one byte at a time through; on USB the transmit queue
//   empties only as the programmer takes bytes, a USB read stream's block
//   may take its 256 bytes' reading (2 s + 1.02 s). A reply after the PC's
//   handshake covers the bytes the programmer may not have worked through:
//   on USB the 384 its USB chip holds (usbChipBytes; an exchange after 64 KB
//   38.4 s programmed, 1.56 s checked); for the final status also the last
//   block written (usbHeldBytes, 640: 64 s, 2.58 s); on COM a verify's 256
//   bytes, written ahead of the check (a block status 1.04 s, the final
//   status after up to 255 of them 1.04 s where its count gives 0.56 s); on
//   LPT a page (25.6 s, 1.04 s), since a programmer may take the handshake
//   with the page before it works on it. The final status after an abort
//   byte follows that same work. A send that is not taken within its bound
//   leaves no work a status would follow: the status then gets its count.
// - Erase (of the device, of a block, the full erase): eraseMs, 20 s, and
//   eraseByteUs, 1 ms, for every byte of the device. 20 s is twice the
//   slowest erase met, a quick-erase flash of up to 1000 pulses of 10 ms;
//   such a flash has every byte programmed to 0 first (about 0.3 ms a byte),
//   others erase sector by sector (25 ms for 128 bytes, 0.2 ms a byte), a
//   data EEPROM of 2 KB erased byte by byte at 10 ms adds 0.3 ms a byte of a
//   64 KB device; 1 ms a byte allows for these with a margin: 28 s for 8 KB,
//   85.5 s for 64 KB, 155 s for the largest device (132 KB).
// - One cell programmed (a numbered lock bit, the clock mode): lockMs, 2 s,
//   twenty times a cell at programByteUs; reading the clock mode back gets
//   the same. The fixed lock bits and the lock byte keep their 100 passes
//   (1 s, 2 s on USB), ten times a cell.
// - Counts that cover their work on every link keep it (times on COM and
//   LPT, twice on USB): the configuration (5000 passes, 50 s, for four bytes
//   at 100 ms) and its fuses (500, 5 s, for one); the serial-programming fuse
//   (50, 0.51 s, five times a fuse). The encryption table or data EEPROM
//   gets its bytes at programByteUs and at least its count (4095, 41 s): the
//   largest, 2 KB, 205 s; where its code goes as the erase of an erasable
//   device without a table, the erase's.
// - Every wait for the programmer (a reply, a send waiting for it to take
//   the byte, a USB block) runs in passes of the link's pass time and calls
//   BetweenPasses between them, so the windows repaint and ESC is seen
//   however long the wait. Only the short ones do not: the COM prompt window
//   and each quiet time of a drain (below).
// After an exchange that failed, the next command first waits until the
// line has been quiet for one reply time and purges, so that a late byte is
// never taken for the next prompt's answer. One reply time is the length of
// the wait that failed, at least quietMs and at most quietMaxMs; the whole
// drain of a line that never goes quiet ends after quietLimitMs, and what
// came in meanwhile is purged.
// A run of register writes (a range set-up) stops at the first write that
// fails, so on a dead line a range or set-up call ends within one quiet wait
// and one prompt window (quietMaxMs + promptMs, 1.5 s), and a buffer
// transfer (its range, then the restore of the Target Zone) within twice
// that, not after nine of each.
// The longest waits follow a prompt that was answered, so the link is
// alive, and ESC ends them, those of the configuration dialogs and of a full
// erase included (ProgrammerLink: a wait the user ended); the settle that
// follows is bounded as the wait was (after a USB send the user ended, the
// 640 bytes the programmer may hold at the operation's pace: 65 s
// programmed, 3.6 s checked), and only a command that needs the programmer
// waits for it: closing a window, quitting and a new link set-up do not.
// The work-sized ones grow with
// the device (a 64 KB program on USB 6554 s); of the fixed counts the
// longest is the configuration's, 100 s on USB.
struct LinkTimings {
  uint32_t promptMs = 500;
  uint32_t comPassMs = 10;
  uint32_t lptPassMs = 10;
  uint32_t lptSendMs = 1000;
  uint32_t usbPassMs = 20;
  uint32_t usbSendMs = 1000;
  uint32_t usbBlockMs = 2000;
  uint32_t readByteUs = 4000;
  uint32_t programByteUs = 100000;
  uint32_t wireMs = 20;
  uint32_t pageBytes = 256;  // a handshaken page, a stream's block
  uint32_t usbChipBytes = 384;
  uint32_t usbHeldBytes = 640;
  uint32_t eraseMs = 20000;
  uint32_t eraseByteUs = 1000;
  uint32_t lockMs = 2000;
  uint32_t quietMs = 200;
  uint32_t quietMaxMs = 1000;
  uint32_t quietLimitMs = 3000;

  // Work on `bytes` at usPerByte (readByteUs, programByteUs, eraseByteUs),
  // in whole milliseconds; with the answer's way back (wireMs).
  static uint64_t ByteMs(uint64_t bytes, uint32_t usPerByte) { return (bytes * usPerByte + 999) / 1000; }
  uint64_t WorkMs(uint64_t bytes, uint32_t usPerByte) const { return ByteMs(bytes, usPerByte) + wireMs; }
};

// a + b, at most the longest wait a 32-bit millisecond count holds.
inline uint32_t SumMs(uint64_t a, uint64_t b) {
  const uint64_t sum = a + b;
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

// The wait count (ReceiveByte's argument) whose passes of passMs last at
// least ms.
inline uint32_t WaitCountCovering(uint64_t ms, uint32_t passMs) {
  if (passMs == 0) return 0;
  const uint64_t passes = (ms + passMs - 1) / passMs;
  return passes <= 1 ? 0 : passes - 1 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(passes - 1);
}

// The OpCodeOffset of a link kind: 0x00 COM, 0x80 LPT, 0x40 USB.
inline uint8_t OpCodeOffsetFor(int32_t linkKind) {
  return linkKind == kLinkLpt ? 0x80 : linkKind == kLinkUsb ? 0x40 : 0x00;
}

struct LinkState {
  // Link settings.
  int32_t LinkKind = kLinkLpt;
  int32_t ComIndex = 3;
  static constexpr int32_t ComPortCount = 4;
  std::array<int32_t, ComPortCount> ComPresent{1, 1, 1, 1};
  uint8_t BaudIndex = 0;
  int32_t LptNumber = 1;
  int32_t LptCount = 1;
  std::array<uint16_t, 8> LptBaseTable{0x3BC, 0x378, 0x278, 0x368, 0x268, 0x358, 0x258, 0};
  uint16_t LptBase = 0;
  void* UsbHandle = nullptr;
  bool UsbOpen = false;  // UsbHandle holds a device that FT_Open opened
  uint8_t OpCodeOffset = 0x80;

  // USB availability.
  int32_t UsbUnavailable = 0;
  int32_t UsbNotFound = 1;

  // The last command or operation.
  int32_t LinkStatus = kStatusOk;
  uint32_t ErrorAddress = 0;

  // What the programmer holds.
  uint8_t NoMonitor = 0;
  int32_t NoDriver = 1;
  uint32_t LoadedDriverId = 0;  // the catalogue's driverId (all fit a byte)
  std::string LoadedDriverName;  // with the id, what the driver cache knows
  int32_t Offline = 0;

  // Progress display.
  int32_t ProgressCount = 0;
  int32_t ProgressTotal = 0;

  LinkTimings Timings;
  // Called between the passes of every wait (a reply, a send waiting for the
  // programmer to take the byte, a USB block); false ends the wait: the user
  // ended it (ESC), which the link tells from a time-out (see ProgrammerLink).
  // The front end uses it to repaint and to let ESC end a long wait.
  std::function<bool()> BetweenPasses;
  // Told true when a command must first wait for what the programmer still
  // owes from a wait the user ended (ProgrammerLink: the settle), and false
  // when that wait is over: the front end says why it waits.
  WaitLines SettleWaits;
  // Whether the user has asked to end what runs now (ESC pressed), before
  // BetweenPasses ends a wait for it (its grace): a command that had to wait
  // for the programmer's earlier work is then the user's, even when that
  // work ended within the grace (ProgrammerLink). Null: never.
  std::function<bool()> EndAsked;

  // The link's own bookkeeping of BetweenPasses (GoOnWaiting): set when it
  // ended a wait; and, while UserEndHeld is not 0, its false is not heeded
  // (the prompt framing, which a programmer must see whole).
  bool WaitEndedByUser = false;
  int UserEndHeld = 0;
};

// Between two passes of a wait: BetweenPasses, its false (the user ended the
// wait) noted in WaitEndedByUser. True: go on waiting.
inline bool GoOnWaiting(LinkState& state) {
  if (!state.BetweenPasses || state.BetweenPasses() || state.UserEndHeld > 0) return true;
  state.WaitEndedByUser = true;
  return false;
}

}  // namespace zolvek
