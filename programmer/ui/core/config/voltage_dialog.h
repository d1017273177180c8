// The voltage dialog (VOLTAGE_BOX): the programming and verify supply
// voltages, the programming voltage and the pulse count the programmer uses
// for the devices of one manufacturer. OK checks each field against its
// row's range, keeps what passes, shows the values in force ("NOW") and
// sends all four; the dialog stays open. Close sends nothing.
//
// Faults mended, and choices where the program's own rules are silent:
// - A field is checked as the whole number typed, not its low byte: 331 is
//   out of range, where it would have become 75 (3.00 V).
// - A field refused (out of range, or without digits) keeps its setting and
//   is named in one message after OK; a failed send says "Write error !".
// - A failed read at opening leaves VoltageSettings as they were.
#pragma once

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

struct VoltageRow {
  const char* label;
  uint32_t min, max;
};
inline constexpr VoltageRow kVoltageRows[4] = {
    {"VCC (Program,Lockbit) : ", 75, 150},
    {"VCC (Verify,Blank,Read) : ", 75, 150},
    {"VPP (Program,Lockbit) : ", 100, 140},
    {"Pgm Pulse(Program,Lockbit) : ", 1, 63},
};
inline constexpr int kVoltageField = 1400;  // 1400-1403
inline constexpr int kVoltageNow = 1404;  // 1404-1407
inline constexpr const char* kVoltageWriteError = "Write error !";

class VoltageDialog final : public ConfigDialog {
public:
  VoltageDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device);

  void OnOpen() override;
  bool PollsStartKey() const override { return false; }

  // The "NOW" text of setting i for a value.
  static std::string NowText(int i, uint32_t value);

private:
  After OnClick(int id) override;
  void ShowNow();
  void Ok();
};

}  // namespace zolvek
