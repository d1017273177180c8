// The option-bit dialog without a result panel (CONFIG_BOX4, 6, 7 and 8):
// the bits of configuration byte 0 as radio pairs (the first of a pair on
// when its bit is 1), each click setting its bit at once, and for
// CONFIG_BOX6 the two seed bytes in fields.
//
// Faults mended, and choices where the program's own rules are silent:
// - Having no result panel, the dialog reports a failed Read or Program in
//   a message box ("Read error !", "Program error"), as it does the ID
//   mismatch and a Read or Program the user ended while it waited for the
//   programmer ("USER Terminated"); success stays silent.
// - A Program whose bytes did not reach the programmer's registers programs
//   nothing.
#pragma once

#include <span>

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

struct OptionByteFamilyRow {
  uint32_t family;
  const char* templateName;
  std::vector<BitBinding> bindings{};
  // The oscillator pair's group (116) and its pair disabled and cleared.
  bool oscillatorDisabled = false;
};

const OptionByteFamilyRow* FindOptionByteRow(uint32_t family);
std::span<const OptionByteFamilyRow> OptionByteRows();

class OptionByteDialog final : public ConfigDialog {
public:
  // The device must have a row (FindOptionByteRow).
  OptionByteDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device);

  void OnOpen() override;

private:
  After OnClick(int id) override;
  void ReportIdCheckFailure() override;
  void ReportUserEnd() override;
  void Read();
  void Program();

  const OptionByteFamilyRow& row_;
};

}  // namespace zolvek
