/*
 * Checks and completes the serial-number record in one fixed order: length, limits, device and
 * buffer address, fit inside the buffer, start value, then formatting. Every failure goes through
 * Refuse, which switches numbering off, shows the message and returns false. Values stored by
 * earlier steps stay in the record. SerialBufferAddress and SerialFitsBuffer are shared by the
 * full completion and by PlaceSerialNumber, which only recomputes the buffer address for an
 * address already stored.
 */
#include "programmer/ui/core/auto/serial_number_setup.h"

#include "platform/messages.h"
#include "programmer/link/progress.h"
#include "programmer/ops/serial_numbers.h"

namespace zolvek {

namespace {

// Sixteen digits make two 8-digit halves, high and low.
constexpr std::size_t kSerialDigits = 16;

// Returns false so that each caller can write `return Refuse(...)` in a single step.
bool Refuse(OpsState& ops, const char* text) {
  ops.SerialNumberSettings.enable = 0;
  platform::Messages().Show({text, kSerialErrorCaption, platform::Buttons::Ok, platform::Icon::Error});
  return false;
}

// HEX counting accepts lower-case letters as well as upper-case. BCD accepts only 0-9.
bool IsDigitOf(char c, bool decimal) {
  if (c >= '0' && c <= '9') return true;
  return !decimal && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
}

// Eight digits as one half; the digits have been checked.
uint32_t HalfValue(const std::string& digits, bool decimal) {
  uint32_t value = 0;
  // The base follows the counting. "00001234" gives 0x1234 (4660) in HEX and 1234 in BCD.
  for (char c : digits) value = value * (decimal ? 10 : 16) + static_cast<uint32_t>(HexDigitValue(c));
  return value;
}

// The bytes of the buffer in use.
uint64_t BufferLimit(const OpsState& ops) {
  // PC memory is bounded by BufferSizeBytes. Any other buffer kind is bounded by the
  // programmer-held size.
  return ops.BufferKind.IsPcMemory() ? uint64_t{ops.BufferSizeBytes} : ops.HeldBufferBytes();
}

}  // namespace

std::optional<uint32_t> SerialBufferAddress(const OpsState& ops, uint32_t deviceAddress) {
  const DeviceTypeRecord* device = ops.CurrentDevice();
  const int64_t scale = device && device->wordWide ? 2 : 1;
  // The arithmetic uses 64 bits, so an address below DeviceStart goes negative instead of
  // wrapping. Example: BufferStart 0, DeviceStart 0x100, address 0x180 on a word-wide device gives
  // 0 + 0x80*2 = 0x100.
  const int64_t address = int64_t{ops.BufferStart} + (int64_t{deviceAddress} - int64_t{ops.DeviceStart}) * scale;
  if (address < 0 || address > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(address);
}

bool SerialFitsBuffer(const OpsState& ops) {
  const SerialNumberRecord& s = ops.SerialNumberSettings;
  // The sum is done in 64 bits so it cannot wrap. A number that ends exactly at the buffer's end
  // still fits.
  return uint64_t{s.bufferAddress} + SerialLength(s) <= BufferLimit(ops);
}

bool PlaceSerialNumber(OpsState& ops) {
  SerialNumberRecord& s = ops.SerialNumberSettings;
  const std::optional<uint32_t> at = SerialBufferAddress(ops, s.deviceAddress);
  if (!at) return Refuse(ops, kSerialOutsideBuffer);
  s.bufferAddress = *at;
  if (!SerialFitsBuffer(ops)) return Refuse(ops, kSerialOutsideBuffer);
  return true;
}

bool CompleteSerialSettings(OpsState& ops, const SerialInput& input) {
  SerialNumberRecord& s = ops.SerialNumberSettings;
  // The length is checked first, so a bad length leaves every other field of the record untouched.
  if (input.length < 1 || input.length > 8) return Refuse(ops, kSerialLengthError);
  s.length = input.length;
  SetSerialLimits(s);

  // Whether to check depends on the enable value the caller has already written.
  const bool checked = s.enable != 0;
  if (input.deviceAddress) {
    if (checked && *input.deviceAddress < ops.DeviceStart) return Refuse(ops, kSerialAddressBelowStart);
    const std::optional<uint32_t> at = SerialBufferAddress(ops, *input.deviceAddress);
    if (checked && !at) return Refuse(ops, kSerialOutsideBuffer);
    // With numbering off, an address that maps outside 32 bits is still stored, and its buffer
    // address becomes 0.
    s.deviceAddress = *input.deviceAddress;
    s.bufferAddress = at.value_or(0);
  }
  // This check runs even when no new address was given, because the new length may now run past
  // the buffer's end.
  if (checked && !SerialFitsBuffer(ops)) return Refuse(ops, kSerialOutsideBuffer);

  const std::string& typed = input.startValue;
  if (typed.size() > kSerialDigits) return Refuse(ops, kSerialOutOfRange);
  for (char c : typed)
    if (!IsDigitOf(c, s.decimal != 0)) return Refuse(ops, kSerialOutOfRange);
  // The typed value is left-padded to 16 digits: "1A" becomes fourteen zeros followed by "1A", so
  // the high half reads 0 and the low half reads 0x1A.
  const std::string digits = std::string(kSerialDigits - typed.size(), '0') + typed;
  const uint32_t high = HalfValue(digits.substr(0, 8), s.decimal != 0);
  const uint32_t low = HalfValue(digits.substr(8), s.decimal != 0);
  // Both halves are stored before the limit check, so a refused value stays in the record.
  s.high = high;
  s.low = low;
  if (high > s.highLimit || low > s.lowLimit) return Refuse(ops, kSerialOutOfRange);
  FormatSerialNumber(s);
  return true;
}

}  // namespace zolvek
