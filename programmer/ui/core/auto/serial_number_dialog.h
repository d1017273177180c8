// The serial-number dialog's logic ("SERIAL_BOX", "Serial Number"): whether
// the Auto sequence numbers each chip, the number's length, counting (HEX or
// BCD), device address, byte order and start value. OK checks and completes
// the record (serial_number_setup.h) and closes only when every check
// passed; Cancel tells the programmer to idle and closes.
//
// Choices where the program's own rules are silent or unsafe:
// - Cancel puts back the HEX/BCD choice the dialog opened with: a click on
//   "HEX" or "BCD" changes the counting at once, and a cancelled dialog
//   must not leave the number counted in the other base than its limits and
//   text were made for.
#pragma once

#include <cstdint>
#include <string>

#include "programmer/link/commands.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/shell/number_filters.h"
#include "programmer/ui/core/shell/programmer_window.h"

namespace zolvek {

class SerialNumberDialog {
public:
  SerialNumberDialog(OpsState& ops, Commands& commands);

  static constexpr const char* kTitle = "Serial Number";
  // Field lengths: 1224, 1223, 1225.
  static constexpr int kLengthFieldChars = 1;
  static constexpr int kAddressFieldChars = 8;
  static constexpr int kStartFieldChars = 16;

  // The controls as the user set them.
  struct Fields {
    bool on = false;  // 1221 "ON" (else 1222 "OFF")
    bool highByte = false;  // 1227 "High Byte" (else 1226 "Low Byte")
    bool bcd = false;  // 1229 "BCD" (else 1228 "HEX")
    std::string length;  // 1224
    std::string address;  // 1223
    std::string startValue;  // 1225
  };
  // What the controls show as the dialog opens.
  Fields Opening() const;

  // Note 1230: "In HEX" or "In BCD", by the counting in force.
  std::string CountingNote() const;
  // The filter of the start-value field for the counting in force.
  NumberFilter StartValueFilter() const;

  // A click on "HEX" (false) or "BCD" (true): the counting changes at once.
  void ChooseBcd(bool bcd);
  // OK: true when every check passed and the dialog closes.
  bool Ok(const Fields& fields);
  // Cancel: the programmer idles, the counting the dialog opened with comes
  // back; the dialog closes.
  void Cancel();

private:
  OpsState& ops_;
  ProgrammerWindow window_;  // its own: a Cancel leaves the Auto box's as it is
  uint32_t openingDecimal_;
};

}  // namespace zolvek
