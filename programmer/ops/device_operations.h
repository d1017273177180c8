// The short operations that change or inspect a device without moving buffer
// data: chip and block erase with the block masks, lock bits and their
// read-back, the ID codes and the ID check, the clock mode and the
// programming of the encryption table or EEPROM data. Each is one operate
// exchange: the code, for most a pause of 60 ms and one parameter byte, and
// one status byte awaited with a wait fitted to the operation.
//
// Results: 0 success; otherwise the programmer's status byte, or 1 when no
// reply came or the command could not be sent. None reads the programmer's
// error address.
//
// Choices where the program's own rules are silent, and faults mended:
// - ReadIdCodes fails when one of the four ID registers does not answer (the
//   byte keeps its old value and the reading stops), so CheckIdCodes never
//   passes on codes left from an earlier device.
// - ReadLockBits tells whether the programmer answered (LockBitsReading):
//   the bits stay 0 without a reply, as callers expect, but the reading is
//   marked unanswered so the dialog can say so rather than show "unlocked".
// - ProgramLockBit refuses a bit number above 5 before anything is sent.
// - VerifyClockMode tells a fuse that is not set from one it could not read
//   (kClockModeNoReply), so a dead link never reads as the other mode.
// - Every dispatcher refuses an inverted Target Zone (the engine's frame).
#pragma once

#include <cstdint>
#include <string>

#include "programmer/ops/operation_engine.h"

namespace zolvek {

// Reply waits (ReceiveByte counts). An erase, a numbered lock bit and the
// clock mode are awaited for the time the work can take on a real chip
// (EraseWait, CellWait; LinkTimings gives the sizing), never for a fixed
// count of passes, whose length differs by link.
namespace device_wait {
inline constexpr uint32_t kLockFixed = 100;
inline constexpr uint32_t kLockByte = 100;
inline constexpr uint32_t kLockRead = 100;
inline constexpr uint32_t kLockReadSecond = 50;
inline constexpr uint32_t kIdRead = 50;
inline constexpr uint32_t kEncr = 4095;
}  // namespace device_wait

// The block byte 'A' erases the whole chip.
inline constexpr uint8_t kEraseWholeChip = 'A';
inline constexpr uint8_t kHighestLockBit = 5;

// SetBlockMask: ValidBlocks by erase kind and size; SelectedBlocks masked
// with it. Combinations without a mask leave both unchanged.
void SetBlockMask(OpsState& ops, const DeviceTypeRecord& device);
// The byte that names block i (0 to 15) to the programmer for a family.
uint8_t BlockByte(uint32_t family, uint32_t block);

// The status wait of an erase (of the device, a block or the full erase):
// eraseMs and eraseByteUs for every byte of the current device.
uint32_t EraseWait(OperationEngine& e);
// The reply wait of one cell programmed or read back (a numbered lock bit,
// the clock mode): lockMs.
uint32_t CellWait(OperationEngine& e);
// The status wait of the encryption table or data EEPROM programmed: its
// bytes at programByteUs, at least its count (4095); where the code goes as
// the erase of an erasable device without a table, the erase's.
uint32_t EncrWait(OperationEngine& e);

// Erase.
int EraseDeviceOp(OperationEngine& e);
int EraseDevice(OperationEngine& e, CounterField* dc);
int EraseBlockOp(OperationEngine& e, uint8_t blockByte);
int EraseBlock(OperationEngine& e, CounterField* dc, uint8_t blockByte);
int EraseDeviceFull(OperationEngine& e);

// Lock bits.
int LockBit1Op(OperationEngine& e);
int LockBit2Op(OperationEngine& e);
int LockBit3Op(OperationEngine& e);
int ProgramLockBit1(OperationEngine& e);
int ProgramLockBit2(OperationEngine& e);
int ProgramLockBit3(OperationEngine& e);
int LockBitOp(OperationEngine& e, uint8_t n);
int ProgramLockBit(OperationEngine& e, CounterField* dc, uint8_t n);
int ProgramLockByte(OperationEngine& e, uint8_t value);
struct LockBitsReading {
  uint8_t bits = 0;  // the first reply byte, 0 without a reply
  bool answered = false;
};
LockBitsReading ReadLockBits(OperationEngine& e);

// ID codes: 0 read, 1 failed (see above).
int ReadIdCodes(OperationEngine& e);
// 0 match, 1 mismatch or failure.
int CompareIdCodes(OperationEngine& e);
int CheckIdCodes(OperationEngine& e, CounterField* dc);
// The match rule alone, on codes already read.
bool IdCodesMatch(const DeviceTypeRecord& device, const std::array<uint8_t, 4>& codes);
// What a failed CheckIdCodes reports. `mismatch` when the check reached the
// chip (LinkStatus 0: its codes differ, or it gave none); otherwise the
// operation error line of LinkStatus ("PACK Error !", "Time out !",
// "Error !"): a check that never reached the chip (a programmer restarted
// meanwhile fails the pack check, a command goes unanswered) sends the user
// to the link, not to the chip. The line keeps its trailing blanks, to be
// drawn over the one before; the message is cut of them, for a message box.
std::string IdCheckFailureLine(const LinkState& state, const std::string& mismatch);
std::string IdCheckFailureMessage(const LinkState& state, const std::string& mismatch);
// The mismatch where a window reports it in a message box.
inline constexpr const char* kIdCodeError = "ID code error !";

// Clock mode. ProgramClockMode returns the raw reply (0x100 + byte, or 0;
// kClockModeNotSent when the frame stopped first or the request could not be
// sent); VerifyClockMode one of the results below. Its callers do not look
// at the raw reply: they confirm with VerifyClockMode, or take the request
// as done (ProgramClockModeUnchecked).
inline constexpr uint16_t kClockModeNotSent = 1;
inline constexpr int kClockModeSet = 0;  // the first reply is 0x80
inline constexpr int kClockModeNotSet = 1;  // any other first reply
// No first reply, or the frame stopped before asking (pack check, driver,
// Target Zone): the fuse is unknown, a failure and not a mode.
inline constexpr int kClockModeNoReply = 2;
uint16_t ProgramClockMode(OperationEngine& e);
// ProgramClockMode for a caller that does not confirm: 0 once the
// programmer answered the request, whatever it answered; 1 when the request
// never went out or no answer came (a fuse that was never asked for, or a
// programmer that fell silent, is not reported as programmed).
int ProgramClockModeUnchecked(OperationEngine& e);
int VerifyClockMode(OperationEngine& e);

// Encryption table or EEPROM data.
int ProgramEncrOp(OperationEngine& e);
int ProgramDeviceEncr(OperationEngine& e);

}  // namespace zolvek
