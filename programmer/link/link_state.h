// The programmer link's state: the link settings, the flags through which the
// rest of the program knows what the programmer holds, the status of the last
// command and the progress figures. The application owns one; tests make a
// fresh one each. Names are the program's own, so every layer reads alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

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
//   they need; a programming page (wait 555) gets 5.56 s. A rate search on a
//   dead line (five rates, each probe after a failed one waiting for quiet
//   first) ends in under 5 s.
// - LPT: a pass of 10 ms of pin polling; the handshake costs microseconds. A
//   byte is handed over only while the programmer shows ready (pin 15),
//   which it withholds while it programs a streamed byte: 1 s covers the
//   slowest byte algorithm.
// - USB: a pass of 20 ms, beyond the 16 ms that the USB chip may hold a short
//   answer; the same 1 s for the transmit queue to empty (a program stream's
//   block of 256 bytes is taken at programByteUs in 0.64 s), and 2 s for a
//   block of up to 256 bytes to come back whole.
// - Work without handshakes: a reply that follows work the programmer does
//   on the device unpaced is awaited for the bytes it covers times
//   readByteUs (read, blank check, verify) or programByteUs (program), plus
//   wireMs for the answer's way back, and never for less than its own
//   count: the slowest chips met read or check a byte in 250 us and program
//   one in 2.5 ms, and a USB chip or a USB-serial adapter may hold a short
//   answer 16 ms. Such work is:
//   - a page of a programmer-held buffer: 256 bytes on COM and LPT, which
//     the page's count covers several times over (a programming page 0.66 s
//     in 5.56 s), so that a programmer that stops answering is found as
//     soon as the count says; 64 KB on USB (164 s of programming);
//   - on USB the whole of a device of 64 KB or less, which runs with no page
//     handshake: a read, blank check or verify of 64 KB 16.4 s, a program
//     164 s, where the counts alone (55 and 555) give 1.1 s and 11 s;
//   - one named block (program, blank check or verify of a block), taken as
//     the whole device, the most a block can be;
//   - on USB, the bytes of a program or verify stream that the programmer
//     may still hold when the PC waits for the final status: at most
//     usbHeldBytes, the last block written (256) and the USB chip's receive
//     buffer (384), since each block waits for the transmit queue to empty
//     (a program's final status 1.62 s where its count gives 1.1 s).
//   The streams' other replies are covered by their counts: on COM a
//   program acknowledges every byte (wait 185, 1.86 s), and a verify's
//   block status (155, 1.56 s) follows 256 bytes on the wire at 9600 baud
//   and their check (0.33 s), its final status (55, 0.56 s) at most 255 of
//   them; on LPT the ready line lets one byte at a time through; on USB an
//   exchange (185, 3.7 s) follows the 384 bytes the USB chip holds.
// - Erase (of the device, of a block, the full erase): eraseMs plus
//   eraseByteUs for every byte of the device. A chip erases its array or a
//   block in a few pulses (up to a few seconds on the slowest flash met), or
//   sector by sector (25 ms for 128 bytes, about 200 us a byte); the bound
//   allows for both at once, which is its margin: 11.6 s for 8 KB, 23 s for
//   64 KB, 37 s for the largest device (132 KB).
// - One cell programmed (a numbered lock bit, the clock mode): lockMs, 2 s.
//   A lock bit or the clock-mode fuse is a few programming pulses,
//   milliseconds; reading the clock mode back gets the same. The fixed lock
//   bits and the lock byte keep their 100 passes (1 s, 2 s on USB).
// - Counts that cover their work on every link keep it (times on COM and
//   LPT, twice on USB): the configuration (5000 passes, 50 s) and its fuses
//   (500, 5 s); the serial-programming fuse (50, 0.51 s); the encryption
//   table or data EEPROM (4095, 41 s), of which the largest, 2 KB, programs
//   in 5.1 s, and which goes as the erase code to an erasable device
//   without a table (37 s for the largest).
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
// erase included (ProgrammerLink: a wait the user ended). The work-sized ones grow with the device (a
// 64 KB program on USB 164 s); of the fixed counts the longest is the
// configuration's, 100 s on USB.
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
  uint32_t pageBytes = 256;
  uint32_t usbChipBytes = 384;
  uint32_t usbHeldBytes = 640;
  uint32_t eraseMs = 20000;
  uint32_t eraseByteUs = 1000;
  uint32_t lockMs = 2000;
  uint32_t quietMs = 200;
  uint32_t quietMaxMs = 1000;
  uint32_t quietLimitMs = 3000;

  // Work on `bytes` at usPerByte (readByteUs or programByteUs), and the
  // answer's way back (wireMs).
  uint64_t WorkMs(uint64_t bytes, uint32_t usPerByte) const { return (bytes * usPerByte + 999) / 1000 + wireMs; }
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
