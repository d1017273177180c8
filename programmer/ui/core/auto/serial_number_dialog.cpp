/*
 * Connects the serial-number dialog's controls to the SerialNumberSettings record in OpsState.
 * Opening turns the record into field strings. ChooseBcd writes the counting into the record at
 * once. Ok stores the three switches, parses the length and address text into a SerialInput and
 * hands it to CompleteSerialSettings. Cancel puts back the decimal value captured by the
 * constructor, so the object must be built before any HEX/BCD click.
 */
#include "programmer/ui/core/auto/serial_number_dialog.h"

#include <cctype>
#include <cstdio>

#include "programmer/link/progress.h"
#include "programmer/ops/hex_text.h"
#include "programmer/ui/core/auto/serial_number_setup.h"

namespace zolvek {

SerialNumberDialog::SerialNumberDialog(OpsState& ops, Commands& commands)
    : ops_(ops), window_(commands), openingDecimal_(ops.SerialNumberSettings.decimal) {}

SerialNumberDialog::Fields SerialNumberDialog::Opening() const {
  const SerialNumberRecord& s = ops_.SerialNumberSettings;
  char length[12];
  // The length is printed as upper-case hex with no padding: a length of 8 shows as "8".
  std::snprintf(length, sizeof length, "%1X", s.length);
  return {s.enable != 0, s.byteOrder != 0, s.decimal != 0, length, Hex8(s.deviceAddress), s.text};
}

std::string SerialNumberDialog::CountingNote() const {
  return ops_.SerialNumberSettings.decimal == 1 ? "In BCD" : "In HEX";
}

NumberFilter SerialNumberDialog::StartValueFilter() const {
  return ops_.SerialNumberSettings.decimal == 1 ? NumberFilter::Decimal : NumberFilter::Hex;
}

void SerialNumberDialog::ChooseBcd(bool bcd) { ops_.SerialNumberSettings.decimal = bcd ? 1 : 0; }

bool SerialNumberDialog::Ok(const Fields& fields) {
  SerialNumberRecord& s = ops_.SerialNumberSettings;
  s.enable = fields.on ? 1 : 0;
  s.byteOrder = fields.highByte ? 1 : 0;
  s.decimal = fields.bcd ? 1 : 0;
  SerialInput input;
  // Only the first character of the field is read, so "8" gives 8. An empty field passes '\0'. Any
  // result outside 1 to 8, including a negative one turned large by the unsigned cast, is refused
  // by CompleteSerialSettings.
  input.length = static_cast<uint32_t>(HexDigitValue(fields.length.empty() ? '\0' : fields.length[0]));
  // A field without a leading hex digit holds no number.
  if (!fields.address.empty() && std::isxdigit(static_cast<unsigned char>(fields.address[0])))
    input.deviceAddress = HexToDword(fields.address);
  input.startValue = fields.startValue;
  return CompleteSerialSettings(ops_, input);
}

void SerialNumberDialog::Cancel() {
  window_.Closes();
  ops_.SerialNumberSettings.decimal = openingDecimal_;
}

}  // namespace zolvek
