#include "programmer/ui/core/config/config_choice.h"

#include "programmer/ui/core/config/clock_mode_dialog.h"
#include "programmer/ui/core/config/config_option_dialog.h"
#include "programmer/ui/core/config/hardware_byte_dialog.h"
#include "programmer/ui/core/config/option_byte_dialog.h"
#include "programmer/ui/core/config/option_word_dialog.h"
#include "programmer/ui/core/config/serial_fuse_dialog.h"
#include "programmer/ui/core/config/voltage_dialog.h"

namespace zolvek {

std::optional<ConfigChoice> ChooseConfigDialog(const DeviceTypeRecord& device) {
  const uint32_t family = device.family;
  if (const OptionFamilyRow* row = FindOptionRow(family, device.eraseKind))
    return ConfigChoice{ConfigProcedure::Option, row->templateName};
  if (const ClockModeFamilyRow* row = FindClockModeRow(family))
    return ConfigChoice{ConfigProcedure::ClockMode, row->templateName};
  if (const OptionWordFamilyRow* row = FindOptionWordRow(family, device.configKind))
    return ConfigChoice{ConfigProcedure::OptionWord, row->templateName};
  if (const OptionByteFamilyRow* row = FindOptionByteRow(family))
    return ConfigChoice{ConfigProcedure::OptionByte, row->templateName};
  if (const HardwareByteFamilyRow* row = FindHardwareByteRow(family))
    return ConfigChoice{ConfigProcedure::HardwareByte, row->templateName};
  if (family == 0x1E) return ConfigChoice{ConfigProcedure::SerialFuse, "SERIAL1_BOX"};
  return std::nullopt;
}

std::unique_ptr<ConfigDialog> MakeConfigDialog(OperationEngine& engine, ConfigDialogHost& host) {
  const DeviceTypeRecord* device = engine.Ops().CurrentDevice();
  if (!device) return nullptr;
  const auto choice = ChooseConfigDialog(*device);
  if (!choice) return nullptr;
  switch (choice->procedure) {
    case ConfigProcedure::Option: return std::make_unique<ConfigOptionDialog>(engine, host, *device);
    case ConfigProcedure::ClockMode: return std::make_unique<ClockModeDialog>(engine, host, *device);
    case ConfigProcedure::OptionWord: return std::make_unique<OptionWordDialog>(engine, host, *device);
    case ConfigProcedure::OptionByte: return std::make_unique<OptionByteDialog>(engine, host, *device);
    case ConfigProcedure::HardwareByte: return std::make_unique<HardwareByteDialog>(engine, host, *device);
    case ConfigProcedure::SerialFuse: return std::make_unique<SerialFuseDialog>(engine, host, *device);
  }
  return nullptr;
}

std::unique_ptr<ConfigDialog> MakeVoltageDialog(OperationEngine& engine, ConfigDialogHost& host) {
  const DeviceTypeRecord* device = engine.Ops().CurrentDevice();
  if (!device) return nullptr;
  return std::make_unique<VoltageDialog>(engine, host, *device);
}

}  // namespace zolvek
