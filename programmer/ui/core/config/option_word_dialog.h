// The option-bit dialog with a result panel (CONFIG_BOX5, CONFIG_BOX9 and
// CONFIG_BOXB): the option bits of configuration byte 0 as radio buttons
// and check boxes. Every click changes its bit in ConfigBytes at once; OK
// keeps only the bits the device's option set has and hands the byte to the
// programmer's registers.
//
// Choices where the program's own rules are silent: a Program whose bytes
// did not reach the programmer's registers programs nothing and says
// "Program error".
#pragma once

#include <span>

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

struct OptionWordFamilyRow {
  uint32_t family;
  int configKind;  // -1: any
  const char* templateName;
  std::vector<std::pair<int, const char*>> captions{};
  std::vector<BitBinding> bindings{};
  uint8_t okMask = 0xFF;  // the bits of byte 0 that OK keeps
  // Check boxes captioned by their bit: {id, caption when set, when clear}.
  struct BitCaption {
    int id;
    const char* set;
    const char* clear;
  };
  std::vector<BitCaption> bitCaptions{};
  // Radio buttons a driver does not offer: {driverId, ids}.
  std::vector<std::pair<uint32_t, std::vector<int>>> driverDisabled{};
};

const OptionWordFamilyRow* FindOptionWordRow(uint32_t family, uint32_t configKind);
std::span<const OptionWordFamilyRow> OptionWordRows();

class OptionWordDialog final : public ConfigDialog {
public:
  // The device must have a row (FindOptionWordRow).
  OptionWordDialog(OperationEngine& engine, ConfigDialogHost& host, const DeviceTypeRecord& device);

  void OnOpen() override;

private:
  After OnClick(int id) override;
  // Every control from byte 0, with the captions that follow the bits.
  void ShowAll(uint8_t when);
  void Read();
  void Program();

  const OptionWordFamilyRow& row_;
};

}  // namespace zolvek
