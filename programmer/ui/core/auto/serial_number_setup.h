// Setting up the running serial number: the checks and the completion that
// the serial-number dialog's OK and a job file's reading share, from the
// length on (limits, device and buffer address, start value, text and
// bytes), and where the number lands in the buffer.
//
// Each check that fails shows its message ("Serial Number Error", stop
// icon), switches serial numbering off and leaves in force what the steps
// before it stored.
//
// Choices where the program's own rules are silent or unsafe:
// - The serial bytes must lie inside the buffer in use (PC memory: the
//   buffer size; otherwise the programmer-held buffer): an address whose
//   bytes would reach outside it is refused with kSerialOutsideBuffer.
// - A start value longer than 16 characters, or holding a character that is
//   not a digit of the chosen counting (0-9 for BCD, 0-9 and A-F for HEX), is
//   out of range rather than read up to the first odd character.
// - With serial numbering off the address is stored without its checks: it
//   is not used until numbering is switched on, and every way of switching
//   it on (this dialog, a job file, the Auto dialog's opening) checks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "programmer/ops/ops_state.h"

namespace zolvek {

inline constexpr const char* kSerialErrorCaption = "Serial Number Error";
inline constexpr const char* kSerialLengthError = "Input Serial Number Length Error";
inline constexpr const char* kSerialAddressBelowStart = "S/N start address less than Device start address";
inline constexpr const char* kSerialOutOfRange = "Out of Serial Number Range";
inline constexpr const char* kSerialOutsideBuffer = "S/N start address out of buffer range";

// The buffer address of a serial number at a device address:
// BufferStart + (address - DeviceStart), twice the distance for a word-wide
// device; empty when that lies below 0 or beyond 32 bits.
std::optional<uint32_t> SerialBufferAddress(const OpsState& ops, uint32_t deviceAddress);

// The serial bytes from bufferAddress on lie inside the buffer in use.
bool SerialFitsBuffer(const OpsState& ops);

// The serial number's place for the Auto dialog's opening: the buffer
// address recomputed from the device address. False (numbering switched off
// after kSerialOutsideBuffer) when it no longer lies inside the buffer.
bool PlaceSerialNumber(OpsState& ops);

// What the dialog's fields or a job file give, from the length on.
struct SerialInput {
  uint32_t length = 8;
  // The device address; empty keeps the addresses as they are.
  std::optional<uint32_t> deviceAddress;
  std::string startValue;
};

// The checks and the completion, in order: the length (1 to 8), the limits
// of the two halves and the decimal flag (as the record holds it), the
// device and buffer address, the start value read into the two halves and
// checked against the limits, the text (its last 2n digits) and the bytes
// in the record's byte order. True when every check passed.
bool CompleteSerialSettings(OpsState& ops, const SerialInput& input);

}  // namespace zolvek
