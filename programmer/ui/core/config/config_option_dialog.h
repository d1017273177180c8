// The configuration dialog of the byte-field, check-box and list templates
// (CONFIG_BOX0, 1, 2, 3, A, M and D for the watchdog family): the family
// table below says what each control shows of the configuration bytes and
// how Program programs them.
//
// Choices where the program's own rules are silent, and faults mended:
// - Read shows what it read in every control, the CONFIG_BOX0 boxes too.
// - The clock-double step's reply is checked: no reply, or a reply other
//   than 0, is "Program error".
// - A Program whose bytes did not reach the programmer's registers programs
//   nothing and says "Program error".
// - The MCON family keeps bit 0 as the chip holds it; when the chip cannot
//   be read, OK and Program stop with "Read error !" and change nothing.
// - Every byte field takes two characters (one for the digit field).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

// One row of the table: a family (and erase kind) and what its dialog does.
struct OptionFamilyRow {
  uint32_t family;
  int eraseKind;  // -1: any
  const char* templateName;
  // Captions set as the dialog opens, and controls it disables.
  std::vector<std::pair<int, const char*>> captions{};
  std::vector<int> disabled{};
  std::vector<std::string> listItems{};  // list 1012
  std::vector<BitBinding> bindings{};
  enum class Program { DeviceConfig, Fuses } program = Program::DeviceConfig;
  int fuseBits = -1;  // Fuses: programmed when one of these bits is set (-1: always)
  uint8_t clockBit = 0;  // Fuses: the clock-double bit (0: none)
  bool oneDigit = false;  // field 1363 takes one digit 0 to 8
  bool keepsChipBit0 = false;  // bit 0 of byte 0 is always the chip's
  bool reportsProgrammed = false;  // Read says whether byte 0 is programmed
};

// The table's row for a device; null for a family the dialog does not serve.
const OptionFamilyRow* FindOptionRow(uint32_t family, uint32_t eraseKind);
std::span<const OptionFamilyRow> OptionRows();

class ConfigOptionDialog final : public ConfigDialog {
public:
  // The device must have a row (FindOptionRow).
  ConfigOptionDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device);

  void OnOpen() override;

private:
  After OnClick(int id) override;
  // The controls into ConfigBytes for OK or Program (use::kOk / kProgram);
  // false when the chip's bit 0 was wanted and could not be read.
  bool TakeControls(uint8_t when);
  int ProgramStep();
  void Read();
  void Program();
  void Erase();

  const OptionFamilyRow& row_;
};

}  // namespace zolvek
