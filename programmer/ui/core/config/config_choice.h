// Which configuration dialog the Con&Fig command opens: the procedure and
// template the current device's family selects, and the dialog's logic made
// for the device. Families without one open nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "programmer/ui/core/config/config_dialog.h"

namespace zolvek {

enum class ConfigProcedure { Option, ClockMode, OptionWord, OptionByte, HardwareByte, SerialFuse };

struct ConfigChoice {
  ConfigProcedure procedure;
  const char* templateName;
};

std::optional<ConfigChoice> ChooseConfigDialog(const DeviceTypeRecord& device);

// The dialog of the current device; null without a device or for a family
// that has none.
std::unique_ptr<ConfigDialog> MakeConfigDialog(OperationEngine& engine, ConfigDialogHost& host);
// The voltage dialog; null without a device.
std::unique_ptr<ConfigDialog> MakeVoltageDialog(OperationEngine& engine, ConfigDialogHost& host);

}  // namespace zolvek
